#pragma once

#include "Records/BranchCIStatus.h"
#include "Records/BranchInfo.h"
#include "Records/BranchPullRequest.h"
#include "Records/RemoteInfo.h"
#include "Records/StatusEntry.h"
#include "Records/SubmoduleInfo.h"
#include "Records/TagInfo.h"
#include "Records/WorktreeInfo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>

#include <optional>

namespace pallix {

// What the refs snapshot reads, each read on its own so that all of them
// can run at once.
class RepositoryRefsSource {
public:
    virtual ~RepositoryRefsSource() = default;

    virtual QCoro::Task<QList<BranchInfo>> localBranches() = 0;
    virtual QCoro::Task<QList<BranchInfo>> remoteBranches() = 0;
    virtual QCoro::Task<QList<TagInfo>> tags() = 0;
    virtual QCoro::Task<QList<RemoteInfo>> remotes() = 0;
    virtual QCoro::Task<QList<StatusEntry>> status() = 0;
    virtual QCoro::Task<QList<WorktreeInfo>> worktrees() = 0;
    virtual QCoro::Task<QList<SubmoduleInfo>> submodules() = 0;
    // Branch name to the parent branch recorded for it.
    virtual QCoro::Task<QHash<QString, QString>> branchParents() = 0;

    // The hosting service's pull requests of this repository, open and
    // merged, and the latest CI status per branch; none when no hosting
    // service serves the repository (then nothing is known about them).
    virtual QCoro::Task<std::optional<QList<BranchPullRequest>>> branchPullRequests();
    virtual QCoro::Task<std::optional<QHash<QString, BranchCIStatus>>> branchCIStatuses();
};

}  // namespace pallix
