/*
 * Default pull-request and CI reads for sources without a hosting service: both answer none, so
 * nothing is known about either.
 */
#include "Structure/RepositoryRefsSource.h"

namespace pallix {

QCoro::Task<std::optional<QList<BranchPullRequest>>> RepositoryRefsSource::branchPullRequests()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QHash<QString, BranchCIStatus>>> RepositoryRefsSource::branchCIStatuses()
{
    co_return std::nullopt;
}

}  // namespace pallix
