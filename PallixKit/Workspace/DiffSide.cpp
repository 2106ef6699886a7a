/*
 * Gives each diff side its lowercase name, staged or unstaged.
 */
#include "Workspace/DiffSide.h"

namespace pallix {

QString diffSideName(DiffSide side)
{
    return side == DiffSide::staged ? QStringLiteral("staged") : QStringLiteral("unstaged");
}

}  // namespace pallix
