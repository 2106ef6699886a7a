/*
 * Turns each layer health value into its enumerator's spelling as a string; any value outside the
 * enumeration gives an empty string.
 */
#include "Records/BranchStack.h"

namespace pallix {

QString layerHealthName(LayerHealth health)
{
    switch (health) {
    case LayerHealth::needsRestack: return QStringLiteral("needsRestack");
    case LayerHealth::parentMerged: return QStringLiteral("parentMerged");
    case LayerHealth::unpushed: return QStringLiteral("unpushed");
    case LayerHealth::diverged: return QStringLiteral("diverged");
    case LayerHealth::noPR: return QStringLiteral("noPR");
    }
    return {};
}

}  // namespace pallix
