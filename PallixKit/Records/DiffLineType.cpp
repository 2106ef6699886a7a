#include "Records/DiffLineType.h"

namespace pallix {

QString diffLineTypeName(DiffLineType type)
{
    switch (type) {
    case DiffLineType::context: return QStringLiteral("context");
    case DiffLineType::addition: return QStringLiteral("addition");
    case DiffLineType::deletion: return QStringLiteral("deletion");
    }
    return {};
}

}  // namespace pallix
