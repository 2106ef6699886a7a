#pragma once

#include <QString>

namespace pallix {

// One side of a conflicted file: "ours" is the branch being merged into (index
// stage 2), "theirs" the one coming in (stage 3).
enum class ConflictSide { ours, theirs };

// The case name ("ours", "theirs").
QString conflictSideName(ConflictSide side);

}  // namespace pallix
