#pragma once

#include "Structure/GraphNode.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <array>

namespace pallix {

// Where the graph column's lines and dots go, in units of the row's own
// coordinates (x from the column's left edge, y from the row's top), so that
// any painter draws the same picture.
namespace GraphGeometry {

constexpr double lanePitch = 14;
constexpr double firstLaneCenter = 9;
constexpr double columnPadding = 7;
constexpr int roomyLaneCount = 8;
constexpr double strokeWidth = 2;
constexpr double dotDiameter = 8;
constexpr double ringStrokeWidth = 2;
constexpr double headMarkDiameter = 10;

double laneCenter(int column);
// Room for at most eight lanes; lines in further lanes fall outside.
double columnWidth(int laneCount);
// The same with room for at most `roomFor` lanes (eight at the least): a
// view with the width to spare shows a history's many lanes whole.
double columnWidth(int laneCount, int roomFor);

// A straight segment has its control points on the line itself; a segment
// between two lanes is a cubic curve that leaves and enters vertically.
struct Segment {
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;
    bool isStraight = true;

    bool operator==(const Segment&) const = default;
};

Segment segment(const GraphLine& line, double rowHeight);

// A merge's dot is a ring in the lane colour around the surface colour;
// every other dot is filled with the lane colour.
struct Dot {
    QPointF center;
    double diameter = dotDiameter;
    bool isRing = false;

    bool operator==(const Dot&) const = default;
};

Dot dot(const GraphNode& node, double rowHeight);

// The lanes that continue through a header row drawn just above the node's
// row (a day heading): vertical lines at each non-outgoing line's start.
QList<GraphLine> linesAbove(const GraphNode& node);

// The palette entry of a colour number, also for numbers the layout never
// hands out (negative ones).
int paletteIndex(int colorIndex);

// Eight hues far apart on the wheel, of middle lightness and saturation, so
// that each reads against a light and a dark background alike. 0xRRGGBB.
struct LaneColor {
    const char* name;  // "Lane1" ... "Lane8"
    quint32 rgb;
};
const std::array<LaneColor, roomyLaneCount>& lanePalette();

}  // namespace GraphGeometry

}  // namespace pallix
