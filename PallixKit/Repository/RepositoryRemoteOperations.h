#pragma once

#include "Records/RemoteInfo.h"
#include "Records/WriteOptions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pallix {

// Receives coarse phase texts while a long operation runs; never changes what
// the operation does. May be empty.
using OperationProgress = std::function<void(const QString&)>;

// Remotes and talking to them: fetch, pull, push, sync and remote branches.
class RepositoryRemoteOperations {
public:
    virtual ~RepositoryRemoteOperations() = default;

    virtual QCoro::Task<QList<RemoteInfo>> remotes() = 0;
    virtual QCoro::Task<void> addRemote(QString name, QString url) = 0;
    virtual QCoro::Task<void> setRemoteURL(QString name, QString url) = 0;
    virtual QCoro::Task<void> removeRemote(QString name) = 0;

    // One remote, or git's default when none is given; prunes deleted branches.
    virtual QCoro::Task<void> fetch(std::optional<QString> remote, OperationProgress progress) = 0;
    // Moves a local branch that is not checked out to the remote's branch;
    // git refuses anything but a fast-forward.
    virtual QCoro::Task<void> fastForwardBranch(QString localBranch, QString remote, QString remoteBranch) = 0;
    // Pulls `branch` of `remote` (or the upstream when neither is given) into
    // the current branch; the repository state is re-detected afterwards.
    virtual QCoro::Task<void> pull(std::optional<QString> remote, std::optional<QString> branch,
                                   PullStrategy strategy, PullOptions options, OperationProgress progress) = 0;
    // Pulls the current branch's upstream.
    virtual QCoro::Task<void> pull(std::optional<QString> remote, PullStrategy strategy,
                                   OperationProgress progress) = 0;
    // Pushes HEAD to `branch` on `remote`.
    virtual QCoro::Task<void> push(QString remote, QString branch, bool forceWithLease, bool setUpstream,
                                   PushOptions options, OperationProgress progress) = 0;
    // Pushes the current branch where git's configuration sends it; with
    // `setUpstream`, to the branch of the same name on `remote` ("origin" when none).
    virtual QCoro::Task<void> push(std::optional<QString> remote, bool forceWithLease, bool setUpstream,
                                   OperationProgress progress) = 0;
    // Pushes a local branch that need not be checked out.
    virtual QCoro::Task<void> pushBranch(QString localBranch, QString remote, QString remoteBranch,
                                         bool setUpstream) = 0;
    // Pushes the current branch to the same name on `remote` and tracks it.
    virtual QCoro::Task<void> publishCurrentBranch(QString remote) = 0;
    // Brings the current branch and its upstream together: pulls with
    // `strategy`, then pushes what the remote lacks. A branch without an
    // upstream is published to `remote`.
    virtual QCoro::Task<void> sync(QString remote, PullStrategy strategy, OperationProgress progress) = 0;
    virtual QCoro::Task<void> deleteRemoteBranch(QString name, QString remote) = 0;

    // The branch the remote's HEAD points at, without the remote's name ("main").
    virtual QCoro::Task<std::optional<QString>> remoteDefaultBranch(QString remote) = 0;
    // Whether the remote-tracking branch "<remote>/<branch>" exists here.
    virtual QCoro::Task<bool> remoteBranchExists(QString remote, QString branch) = 0;
    // Whether the server has the branch right now (asks the remote).
    virtual QCoro::Task<bool> branchExistsOnServer(QString remote, QString branch) = 0;
    // The strategy to offer first: fastForwardOnly when "pull.ff" is "only", else merge.
    virtual QCoro::Task<PullStrategy> defaultPullStrategy() = 0;
};

}  // namespace pallix
