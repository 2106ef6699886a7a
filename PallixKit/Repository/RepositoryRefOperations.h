#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace pallix {

// Changing branches, tags, remotes and the repository's own configuration.
class RepositoryRefOperations {
public:
    virtual ~RepositoryRefOperations() = default;

    // Creates branch `name` at `from` (HEAD when none), checking it out when
    // `checkout`; `track` makes it track `from`, a remote-tracking branch. The
    // name is validated by git first, so a bad one fails before anything changes.
    virtual QCoro::Task<void> createBranch(QString name, std::optional<QString> from, bool checkout, bool track) = 0;
    // Checks out a local branch, a tag or a commit. A remote-tracking branch
    // ("origin/feature") is checked out as the local branch of the same name,
    // created to track it when there is none yet.
    virtual QCoro::Task<void> checkout(QString branch) = 0;
    // The current branch fails with GitRepositoryError::cannotDeleteCurrentBranch
    // before git runs; an unmerged branch needs `force`.
    virtual QCoro::Task<void> deleteBranch(QString name, bool force) = 0;
    virtual QCoro::Task<void> renameBranch(QString oldName, QString newName) = 0;
    // `upstream` is a branch name such as "origin/main".
    virtual QCoro::Task<void> setUpstream(QString branch, QString upstream) = 0;
    virtual QCoro::Task<void> unsetUpstream(QString branch) = 0;

    // A tag at `target`: lightweight without a message, annotated with one;
    // a signed tag is always annotated (with an empty message when none is given).
    virtual QCoro::Task<void> createTag(QString name, QString target, QString message, bool sign) = 0;
    virtual QCoro::Task<void> deleteTag(QString name) = 0;

    virtual QCoro::Task<void> addRemote(QString name, QString url) = 0;
    virtual QCoro::Task<void> setRemoteURL(QString name, QString url) = 0;
    virtual QCoro::Task<void> removeRemote(QString name) = 0;

    // The repository's own configuration (not the user's): none when unset.
    virtual QCoro::Task<std::optional<QString>> configValue(QString key) = 0;
    virtual QCoro::Task<void> setConfigValue(QString key, QString value) = 0;
    // Unsetting a key that is not set does nothing.
    virtual QCoro::Task<void> unsetConfigValue(QString key) = 0;
    // "branch.<name>.<key>" of every branch that has it: branch name to value.
    virtual QCoro::Task<QHash<QString, QString>> branchConfigValues(QString key) = 0;
};

}  // namespace pallix
