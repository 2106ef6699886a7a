#pragma once

#include "Structure/GraphLine.h"

#include <QList>
#include <QString>

namespace pallix {

// The layout of one commit row: where its dot sits, its colour number and
// the segments the row draws, incoming ones first, then pass-throughs, then
// outgoing ones.
struct GraphNode {
    QString id;
    int column = 0;
    int colorIndex = 0;
    QList<GraphLine> lines;
    bool isMerge = false;

    bool operator==(const GraphNode&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::GraphNode, Q_RELOCATABLE_TYPE);
