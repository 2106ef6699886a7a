/*
 * Answers each read of the refs snapshot by returning the task of the matching part of the wrapped
 * repository unchanged; nothing is awaited, cached or combined here.
 */
#include "Structure/GitRepositoryRefsSource.h"

namespace pallix {

QString GitRepositoryRefsSource::parentKey()
{
    return QStringLiteral("pallixkit-parent");
}

QCoro::Task<QList<BranchInfo>> GitRepositoryRefsSource::localBranches()
{
    return m_repository.branch().localBranches();
}

QCoro::Task<QList<BranchInfo>> GitRepositoryRefsSource::remoteBranches()
{
    return m_repository.branch().remoteBranches();
}

QCoro::Task<QList<TagInfo>> GitRepositoryRefsSource::tags()
{
    return m_repository.tag().tags();
}

QCoro::Task<QList<RemoteInfo>> GitRepositoryRefsSource::remotes()
{
    return m_repository.remote().remotes();
}

QCoro::Task<QList<StatusEntry>> GitRepositoryRefsSource::status()
{
    return m_repository.workingTree().status();
}

QCoro::Task<QList<WorktreeInfo>> GitRepositoryRefsSource::worktrees()
{
    return m_repository.worktree().worktrees();
}

QCoro::Task<QList<SubmoduleInfo>> GitRepositoryRefsSource::submodules()
{
    return m_repository.submodule().submodules();
}

QCoro::Task<QHash<QString, QString>> GitRepositoryRefsSource::branchParents()
{
    // Branch parents are the branch configuration values found under parentKey, so writers of a
    // parent must use the same key.
    return m_repository.config().branchConfigValues(parentKey());
}

}  // namespace pallix
