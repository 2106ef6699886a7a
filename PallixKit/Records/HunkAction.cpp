/*
 * Sorts hunk actions into those that discard changes and those that act on chosen lines rather
 * than a whole hunk.
 */
#include "Records/HunkAction.h"

namespace pallix {

bool isDiscard(HunkAction action)
{
    return action == HunkAction::discardHunk || action == HunkAction::discardLines;
}

bool actsOnLines(HunkAction action)
{
    return action == HunkAction::stageLines || action == HunkAction::unstageLines
           || action == HunkAction::discardLines;
}

}  // namespace pallix
