#pragma once

#include "Records/BranchInfo.h"
#include "Records/RepositoryState.h"
#include "Repository/RepositoryBranchOperations.h"
#include "Repository/RepositoryConfigOperations.h"
#include "Repository/RepositoryDiffOperations.h"
#include "Repository/RepositoryHistoryOperations.h"
#include "Repository/RepositoryLfsOperations.h"
#include "Repository/RepositoryMergeOperations.h"
#include "Repository/RepositoryRemoteOperations.h"
#include "Repository/RepositoryRewriteOperations.h"
#include "Repository/RepositoryStashOperations.h"
#include "Repository/RepositorySubmoduleOperations.h"
#include "Repository/RepositoryTagOperations.h"
#include "Repository/RepositoryWorkingTreeOperations.h"
#include "Repository/RepositoryWorktreeOperations.h"
#include "Repository/RepositoryWrites.h"

#include "Git/GitVersion.h"

namespace pallix {

// One repository's whole operation set, by feature area. A screen model takes
// the narrow protocols it uses (a stash list takes RepositoryStashOperations),
// so that a test fake implements a few functions, not all of them.
class GitRepositoryProtocol {
public:
    virtual ~GitRepositoryProtocol() = default;

    virtual RepositoryWorkingTreeOperations& workingTree() = 0;
    virtual RepositoryHistoryOperations& history() = 0;
    virtual RepositoryBranchOperations& branch() = 0;
    virtual RepositoryTagOperations& tag() = 0;
    virtual RepositoryRemoteOperations& remote() = 0;
    virtual RepositoryConfigOperations& config() = 0;
    virtual RepositoryDiffOperations& diff() = 0;
    virtual RepositoryStashOperations& stash() = 0;
    virtual RepositoryMergeOperations& merge() = 0;
    virtual RepositoryRewriteOperations& rewrite() = 0;
    virtual RepositorySubmoduleOperations& submodule() = 0;
    virtual RepositoryWorktreeOperations& worktree() = 0;
    virtual RepositoryLfsOperations& lfs() = 0;

    // The path every write takes: listeners learn of each write, and a
    // caller can gather several writes into one undoable action.
    virtual RepositoryWrites& writes() const = 0;
    // The operation in progress, as last read.
    virtual RepositoryState repositoryState() const = 0;

    // Re-reads the current branch and the operation in progress; a refresh
    // overtaken by a newer one publishes nothing.
    virtual QCoro::Task<void> refreshState() = 0;
    virtual QCoro::Task<std::optional<GitVersion>> gitVersion() = 0;
};

}  // namespace pallix
