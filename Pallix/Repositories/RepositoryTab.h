#pragma once

namespace pallix {

// The content tabs of a repository window, in their order.
enum class RepositoryTab { changes, history, stack, stashes, pullRequests, ci, reflog, review, blame, settings };

}  // namespace pallix
