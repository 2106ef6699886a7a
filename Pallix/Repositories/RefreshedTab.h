#pragma once

namespace pallix {

// The secondary tabs that reload only when shown, and only when stale.
enum class RefreshedTab { stashes, reflog, pullRequests, ci, branchesReview, stack };

}  // namespace pallix
