#pragma once

#include "Git/GitVersion.h"
#include "Records/AheadBehind.h"
#include "Records/BranchComparison.h"
#include "Records/BranchInfo.h"
#include "Records/BranchTip.h"
#include "Records/CommitInfo.h"
#include "Records/ReflogEntry.h"
#include "Records/RemoteInfo.h"
#include "Records/RepositoryState.h"
#include "Records/StashEntry.h"
#include "Records/StatusEntry.h"
#include "Records/SubmoduleInfo.h"
#include "Records/TagInfo.h"
#include "Records/WorktreeInfo.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <optional>

namespace pallix {

// Everything that reads a repository without changing it.
class RepositoryReadOperations {
public:
    virtual ~RepositoryReadOperations() = default;

    virtual QCoro::Task<QList<StatusEntry>> status() = 0;
    // The light check: tracked changes only, no untracked files.
    virtual QCoro::Task<bool> hasUncommittedChanges() = 0;
    virtual QCoro::Task<QList<CommitInfo>> log(int maxCount, int skip, std::optional<QString> branch) = 0;
    virtual QCoro::Task<QList<CommitInfo>> fileLog(QString path, int maxCount) = 0;
    virtual QCoro::Task<CommitInfo> commitDetail(QString sha) = 0;
    // Commit ids reachable from `tip` but not from `base`, newest first.
    virtual QCoro::Task<QStringList> commitIDs(QString base, QString tip) = 0;
    virtual QCoro::Task<bool> isAncestor(QString ancestor, QString descendant) = 0;
    virtual QCoro::Task<std::optional<QString>> forkPoint(QString upstream, QString branch) = 0;
    virtual QCoro::Task<std::optional<QString>> nameRelativeToRefs(QString sha) = 0;

    virtual QCoro::Task<QList<BranchInfo>> branches() = 0;
    virtual QCoro::Task<QList<BranchInfo>> remoteBranches() = 0;
    virtual QCoro::Task<QList<TagInfo>> tags() = 0;
    virtual QCoro::Task<QList<RemoteInfo>> remotes() = 0;
    virtual QCoro::Task<QList<StashEntry>> stashes() = 0;
    virtual QCoro::Task<QList<ReflogEntry>> reflog(int maxCount) = 0;
    virtual QCoro::Task<QList<WorktreeInfo>> worktrees() = 0;
    virtual QCoro::Task<QList<SubmoduleInfo>> submodules() = 0;

    // The current branch against its upstream; none without an upstream.
    virtual QCoro::Task<std::optional<AheadBehind>> aheadBehind() = 0;
    // Every local branch against `base`, by short name.
    virtual QCoro::Task<QHash<QString, AheadBehind>> aheadBehind(QString base) = 0;
    virtual QCoro::Task<QList<BranchTip>> branchTips() = 0;
    virtual QCoro::Task<QStringList> mergedBranches(QString base) = 0;
    virtual QCoro::Task<BranchComparison> compareBranches(QString base, QString compare) = 0;
    virtual QCoro::Task<QStringList> listTrackedFiles() = 0;
    virtual QCoro::Task<QStringList> untrackedFiles() = 0;

    // Whether commit.gpgsign is on for this repository.
    virtual QCoro::Task<bool> isSigningConfigured() = 0;
    virtual QCoro::Task<void> refreshState() = 0;
    virtual QCoro::Task<std::optional<GitVersion>> gitVersion() = 0;
};

}  // namespace pallix
