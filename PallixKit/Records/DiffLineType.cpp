/*
 * Maps each diff line type to its fixed Latin-1 name.
 */
#include "Records/DiffLineType.h"

namespace pallix {

QLatin1StringView diffLineTypeName(DiffLineType type)
{
    switch (type) {
    case DiffLineType::context: return QLatin1StringView("context");
    case DiffLineType::addition: return QLatin1StringView("addition");
    case DiffLineType::deletion: return QLatin1StringView("deletion");
    }
    // Reached only by a value outside the enumeration; gives an empty view.
    return {};
}

}  // namespace pallix
