#pragma once

#include "Structure/GraphNode.h"

#include <QColor>

class QPainter;
class QRect;

namespace pallix::ui {

// Paints one row of the commit graph from the layout's drawing data, so the
// lanes of neighbouring rows meet at the row edges.
struct GraphPainter {
    static QColor laneColor(int colorIndex);
    // `cell` is the row's graph column: lines of lanes beyond it are cut off
    // at its edge, a dot in such a lane is drawn at the edge. `surface` fills a merge's ring; `headMark` rings the dot of HEAD's commit.
    static void paint(QPainter& painter, const QRect& cell, const GraphNode& node, const QColor& surface,
                      const QColor& headMark, bool isHead);
    // A row drawn just above `node`'s row (a day heading): the lanes that
    // reach the node's row pass straight through it.
    static void paintLanesAbove(QPainter& painter, const QRect& cell, const GraphNode& node);
};

}  // namespace pallix::ui
