#pragma once

#include <QString>

namespace pallix {

// What can be done with one hunk of a working-copy diff, or with lines of it.
// Stage and discard act on the unstaged diff, unstage on the staged one.
enum class HunkAction { stageHunk, unstageHunk, discardHunk, stageLines, unstageLines, discardLines };

bool isDiscard(HunkAction action);
bool actsOnLines(HunkAction action);

}  // namespace pallix
