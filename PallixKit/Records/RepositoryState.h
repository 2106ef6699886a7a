#pragma once

#include <QString>

namespace pallix {

enum class RepositoryState {
    normal,
    merge,
    rebase,
    rebaseInteractive,
    revert,
    cherrypick,
    bisect,
};

// The name used in log lines ("rebase-interactive", "cherry-pick").
QString repositoryStateDisplayName(RepositoryState state);

// The case name ("rebaseInteractive"), as written to JSON.
QString repositoryStateName(RepositoryState state);

}  // namespace pallix
