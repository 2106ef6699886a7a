#pragma once

#include "Records/BranchInfo.h"
#include "Records/BranchPullRequest.h"
#include "Records/BranchStack.h"
#include "Records/RemoteInfo.h"
#include "Records/WorktreeInfo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>

#include <optional>

namespace pallix {

// What stack recognition is given after a refresh of the refs snapshot.
struct StackReadInput {
    QList<BranchInfo> localBranches;
    QList<BranchInfo> remoteBranches;
    QList<RemoteInfo> remotes;
    QList<WorktreeInfo> worktrees;
    QHash<QString, BranchPullRequest> openPullRequests;  // by head branch
    QList<BranchPullRequest> mergedPullRequests;
    bool pullRequestsLoaded = false;
};

struct StackReadResult {
    QList<BranchStack> stacks;
    QList<DuplicateBranch> duplicates;
    std::optional<QString> trunk;
};

// Finds the branch stacks of a repository for its refs snapshot.
class StackReading {
public:
    virtual ~StackReading() = default;
    // None when nothing could be read; the snapshot then keeps what it had.
    virtual QCoro::Task<std::optional<StackReadResult>> read(StackReadInput input) = 0;
};

}  // namespace pallix
