/*
 * Gives each RefreshedTab the spelling of its own enumerator as a string, for example
 * RefreshedTab::pullRequests as "pullRequests".
 */
#include "Repositories/RefreshedTab.h"

namespace pallix {

QString refreshedTabCaseName(RefreshedTab tab)
{
    switch (tab) {
    case RefreshedTab::stashes:
        return QStringLiteral("stashes");
    case RefreshedTab::reflog:
        return QStringLiteral("reflog");
    case RefreshedTab::pullRequests:
        return QStringLiteral("pullRequests");
    case RefreshedTab::ci:
        return QStringLiteral("ci");
    case RefreshedTab::branchesReview:
        return QStringLiteral("branchesReview");
    case RefreshedTab::stack:
        return QStringLiteral("stack");
    }
    // Reached only for a value outside the six enumerators, such as one made by a cast; it gives
    // an empty string.
    return {};
}

}  // namespace pallix
