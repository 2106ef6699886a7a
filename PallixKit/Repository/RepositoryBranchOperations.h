#pragma once

#include "Records/AheadBehind.h"
#include "Records/BranchInfo.h"
#include "Records/BranchTip.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace pallix {

// Local and remote-tracking branches: listing them, how they relate, and
// creating, checking out, deleting and renaming them.
class RepositoryBranchOperations {
public:
    virtual ~RepositoryBranchOperations() = default;

    virtual QCoro::Task<QList<BranchInfo>> branches() = 0;
    // The branches under refs/heads/ only.
    virtual QCoro::Task<QList<BranchInfo>> localBranches() = 0;
    // The remote-tracking branches under refs/remotes/ only.
    virtual QCoro::Task<QList<BranchInfo>> remoteBranches() = 0;
    // The current branch against its upstream; none without an upstream.
    virtual QCoro::Task<std::optional<AheadBehind>> aheadBehind() = 0;
    // Every local branch against `base`, by short name.
    virtual QCoro::Task<QHash<QString, AheadBehind>> aheadBehind(QString base) = 0;
    virtual QCoro::Task<QList<BranchTip>> branchTips() = 0;
    virtual QCoro::Task<QStringList> mergedBranches(QString base) = 0;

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
};

}  // namespace pallix
