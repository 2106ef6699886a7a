/*
 * Declares the commands for a repository's linked worktrees: listing them, and removing one by
 * path, optionally forced.
 */
#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryWorktreeOperations.h"

namespace pallix {

// Linked worktrees.
class WorktreeCommands : public AreaCommands, public RepositoryWorktreeOperations {
public:
    explicit WorktreeCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<WorktreeInfo>> worktrees() override;
    QCoro::Task<void> removeWorktree(QString path, bool force) override;
};

}  // namespace pallix
