#pragma once

#include "Repository/GitRepositoryProtocol.h"
#include "Structure/RepositoryRefsSource.h"

namespace pallix {

// The refs snapshot's reads on an open repository. Each read hands back the
// repository's own operation, which keeps what it needs alive by itself;
// the repository must outlive this object.
class GitRepositoryRefsSource : public RepositoryRefsSource {
public:
    explicit GitRepositoryRefsSource(GitRepositoryProtocol& repository) : m_repository(repository) {}

    QCoro::Task<QList<BranchInfo>> localBranches() override;
    QCoro::Task<QList<BranchInfo>> remoteBranches() override;
    QCoro::Task<QList<TagInfo>> tags() override;
    QCoro::Task<QList<RemoteInfo>> remotes() override;
    QCoro::Task<QList<StatusEntry>> status() override;
    QCoro::Task<QList<WorktreeInfo>> worktrees() override;
    QCoro::Task<QList<SubmoduleInfo>> submodules() override;
    QCoro::Task<QHash<QString, QString>> branchParents() override;

    // The configuration key under "branch.<name>." that records a branch's parent.
    static QString parentKey();

private:
    GitRepositoryProtocol& m_repository;
};

}  // namespace pallix
