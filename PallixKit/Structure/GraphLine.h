#pragma once

#include <QtGlobal>

namespace pallix {

// One segment drawn inside one history row. A row is split at its vertical
// middle, where the commit's dot sits.
struct GraphLine {
    enum class Kind {
        passThrough,  // top edge to bottom edge, never touching the dot (from == to)
        incoming,     // from the top edge at `fromColumn` into the dot at `toColumn`
        outgoing,     // from the dot at `fromColumn` to the bottom edge at `toColumn`
    };

    Kind kind = Kind::passThrough;
    int fromColumn = 0;
    int toColumn = 0;
    int colorIndex = 0;

    bool operator==(const GraphLine&) const = default;
};

// The case name: "passThrough", "incoming", "outgoing".
const char* graphLineKindName(GraphLine::Kind kind);

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::GraphLine, Q_PRIMITIVE_TYPE);
