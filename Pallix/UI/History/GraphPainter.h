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
    // `surface` fills a merge's ring; `headMark` rings the dot of HEAD's commit.
    static void paint(QPainter& painter, const QRect& cell, const GraphNode& node, int laneCount,
                      const QColor& surface, const QColor& headMark, bool isHead);
};

}  // namespace pallix::ui
