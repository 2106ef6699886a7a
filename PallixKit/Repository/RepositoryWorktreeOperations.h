#pragma once

#include "Records/WorktreeInfo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace pallix {

// Linked worktrees.
class RepositoryWorktreeOperations {
public:
    virtual ~RepositoryWorktreeOperations() = default;

    virtual QCoro::Task<QList<WorktreeInfo>> worktrees() = 0;
    // Removes a linked worktree, then prunes stale worktree entries.
    virtual QCoro::Task<void> removeWorktree(QString path, bool force) = 0;
};

}  // namespace pallix
