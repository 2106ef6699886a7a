#pragma once

#include <QString>

namespace pallix {

// The screen models a session holds besides the ones it builds itself; each
// is attached when its screen exists, with the reload the session calls.
enum class SessionModel {
    sidebar,
    stashes,
    reflog,
    branchesReview,
    stack,
    pullRequests,
    ci,
    repositorySettings,
    toolbar,
    blame,
    gitFlow,
    svn,
};

QString sessionModelCaseName(SessionModel model);

}  // namespace pallix
