/*
 * Gives each clone phase its enumerator's spelling as a string; a value outside the three cases
 * yields an empty string.
 */
#include "Repositories/ClonePhase.h"

namespace pallix {

QString clonePhaseCaseName(ClonePhase phase)
{
    switch (phase) {
    case ClonePhase::fetching:
        return QStringLiteral("fetching");
    case ClonePhase::indexing:
        return QStringLiteral("indexing");
    case ClonePhase::checkingOut:
        return QStringLiteral("checkingOut");
    }
    return {};
}

}  // namespace pallix
