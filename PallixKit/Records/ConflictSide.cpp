/*
 * Maps a conflict side to its name; any value other than ours gives "theirs".
 */
#include "Records/ConflictSide.h"

namespace pallix {

QString conflictSideName(ConflictSide side)
{
    return side == ConflictSide::ours ? QStringLiteral("ours") : QStringLiteral("theirs");
}

}  // namespace pallix
