#pragma once

#include <QString>

namespace pallix {

// The secondary tabs that reload only when shown, and only when stale.
enum class RefreshedTab { stashes, reflog, pullRequests, ci, branchesReview, stack };

inline constexpr RefreshedTab allRefreshedTabs[] = {RefreshedTab::stashes,      RefreshedTab::reflog,
                                                   RefreshedTab::pullRequests, RefreshedTab::ci,
                                                   RefreshedTab::branchesReview, RefreshedTab::stack};

QString refreshedTabCaseName(RefreshedTab tab);

}  // namespace pallix
