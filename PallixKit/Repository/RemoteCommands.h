/*
 * Declares the remote area's commands as overrides of the RepositoryRemoteOperations interface,
 * with the shared plumbing the implementations call (shell access, write scopes, keep-alive,
 * logging) reached through the AreaCommands side.
 */
#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryRemoteOperations.h"

namespace pallix {

// Remotes and talking to them: fetch, pull, push, publish and sync, and
// remote branches.
class RemoteCommands : public AreaCommands, public RepositoryRemoteOperations {
public:
    // Only AreaCommands receives the parts; the interface base takes no arguments.
    explicit RemoteCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<RemoteInfo>> remotes() override;
    QCoro::Task<void> addRemote(QString name, QString url) override;
    QCoro::Task<void> setRemoteURL(QString name, QString url) override;
    QCoro::Task<void> removeRemote(QString name) override;
    QCoro::Task<void> fetch(std::optional<QString> remote, OperationProgress progress) override;
    QCoro::Task<void> fastForwardBranch(QString localBranch, QString remote, QString remoteBranch) override;
    // The short overload forwards here with no branch and default PullOptions.
    QCoro::Task<void> pull(std::optional<QString> remote, std::optional<QString> branch, PullStrategy strategy, PullOptions options, OperationProgress progress) override;
    QCoro::Task<void> pull(std::optional<QString> remote, PullStrategy strategy, OperationProgress progress) override;
    // This overload pushes HEAD to an explicitly named remote branch. The one below leaves the
    // refspec to git unless it is setting an upstream.
    QCoro::Task<void> push(QString remote, QString branch, bool forceWithLease, bool setUpstream, PushOptions options, OperationProgress progress) override;
    QCoro::Task<void> push(std::optional<QString> remote, bool forceWithLease, bool setUpstream, OperationProgress progress) override;
    QCoro::Task<void> pushBranch(QString localBranch, QString remote, QString remoteBranch, bool setUpstream) override;
    QCoro::Task<void> publishCurrentBranch(QString remote) override;
    QCoro::Task<void> sync(QString remote, PullStrategy strategy, OperationProgress progress) override;
    QCoro::Task<void> deleteRemoteBranch(QString name, QString remote) override;
    QCoro::Task<std::optional<QString>> remoteDefaultBranch(QString remote) override;
    QCoro::Task<bool> remoteBranchExists(QString remote, QString branch) override;
    QCoro::Task<bool> branchExistsOnServer(QString remote, QString branch) override;
    QCoro::Task<PullStrategy> defaultPullStrategy() override;
};

}  // namespace pallix
