/*
 * Maps each SessionModel to the name used when logging a failed reload of that model.
 */
#include "Repositories/SessionModel.h"

namespace pallix {

QString sessionModelCaseName(SessionModel model)
{
    switch (model) {
    case SessionModel::sidebar:
        return QStringLiteral("sidebarVM");
    case SessionModel::stashes:
        return QStringLiteral("stashesVM");
    case SessionModel::reflog:
        return QStringLiteral("reflogVM");
    case SessionModel::branchesReview:
        return QStringLiteral("branchesReviewVM");
    case SessionModel::stack:
        return QStringLiteral("stackVM");
    case SessionModel::pullRequests:
        return QStringLiteral("pullRequestsVM");
    case SessionModel::ci:
        return QStringLiteral("ciVM");
    case SessionModel::repositorySettings:
        return QStringLiteral("repositorySettingsVM");
    case SessionModel::toolbar:
        return QStringLiteral("toolbarState");
    case SessionModel::blame:
        return QStringLiteral("blameVM");
    case SessionModel::gitFlow:
        return QStringLiteral("gitFlowVM");
    case SessionModel::svn:
        return QStringLiteral("svnVM");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return {};
}

}  // namespace pallix
