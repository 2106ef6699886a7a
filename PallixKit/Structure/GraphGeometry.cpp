/*
 * Computes the graph column's drawing coordinates from lane numbers and row height; each function
 * is a pure calculation on the header's constants.
 */
#include "Structure/GraphGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace pallix::GraphGeometry {

double laneCenter(int column)
{
    // Column 0 is centred at 9, column 2 at 14 × 2 + 9 = 37.
    return lanePitch * column + firstLaneCenter;
}

double columnWidth(int laneCount)
{
    return columnWidth(laneCount, roomyLaneCount);
}

double columnWidth(int laneCount, int roomFor)
{
    // The lane count is clamped to at least one and at most the room: 12 lanes with the default
    // room give 7 + 14 × 8 = 119, 0 lanes give 21.
    return columnPadding + lanePitch * std::clamp(laneCount, 1, std::max(roomFor, roomyLaneCount));
}

Segment segment(const GraphLine& line, double rowHeight)
{
    const double from = laneCenter(line.fromColumn);
    const double to = laneCenter(line.toColumn);
    const double middle = rowHeight / 2;
    double top = 0;
    double bottom = rowHeight;
    double bend = 0;
    // With a row height of 24, an incoming line runs from 0 to 12 bending at 6, an outgoing one
    // from 12 to 24 bending at 18.
    switch (line.kind) {
    case GraphLine::Kind::passThrough:
        break;
    case GraphLine::Kind::incoming:
        bottom = middle;
        bend = rowHeight / 4;
        break;
    case GraphLine::Kind::outgoing:
        top = middle;
        bend = rowHeight * 3 / 4;
        break;
    }
    if (line.fromColumn == line.toColumn)
        return {{from, top}, {from, top}, {to, bottom}, {to, bottom}, true};
    return {{from, top}, {from, bend}, {to, bend}, {to, bottom}, false};
}

Dot dot(const GraphNode& node, double rowHeight)
{
    return {{laneCenter(node.column), rowHeight / 2}, dotDiameter, node.isMerge};
}

QList<GraphLine> linesAbove(const GraphNode& node)
{
    QList<GraphLine> lines;
    for (const GraphLine& line : node.lines) {
        // Outgoing lines start at the node's dot, so they do not reach the row above.
        if (line.kind != GraphLine::Kind::outgoing)
            lines.append({GraphLine::Kind::passThrough, line.fromColumn, line.fromColumn, line.colorIndex});
    }
    return lines;
}

int paletteIndex(int colorIndex)
{
    // Widening before abs keeps the most negative int from overflowing; -3 maps to entry 3, 10 to
    // entry 2.
    return int(std::abs(qint64(colorIndex)) % roomyLaneCount);
}

const std::array<LaneColor, roomyLaneCount>& lanePalette()
{
    // Hues about 45 degrees apart, ordered so that neighbouring colour
    // numbers (a branch and the branch merged into it) differ most.
    static const std::array<LaneColor, roomyLaneCount> palette{{
        {"Lane1", 0x3B82C4},  // blue
        {"Lane2", 0xE0793A},  // orange
        {"Lane3", 0x3FA55B},  // green
        {"Lane4", 0xC94F8A},  // magenta
        {"Lane5", 0x2FA6A0},  // teal
        {"Lane6", 0xC9A227},  // ochre
        {"Lane7", 0x8A63D2},  // violet
        {"Lane8", 0xD2504F},  // red
    }};
    return palette;
}

}  // namespace pallix::GraphGeometry
