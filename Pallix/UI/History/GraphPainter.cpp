#include "UI/History/GraphPainter.h"

#include "Structure/GraphGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

namespace pallix::ui {

QColor GraphPainter::laneColor(int colorIndex)
{
    const auto& palette = GraphGeometry::lanePalette();
    return QColor::fromRgb(palette[size_t(GraphGeometry::paletteIndex(colorIndex))].rgb);
}

namespace {

// Whether two colours are too near to tell apart, as a lane's hue on a highlight of the same hue.
bool blendsInto(const QColor& color, const QColor& surface)
{
    return std::abs(color.red() - surface.red()) + std::abs(color.green() - surface.green())
               + std::abs(color.blue() - surface.blue())
           < 90;
}

void drawLines(QPainter& painter, const QList<GraphLine>& lines, double rowHeight)
{
    for (const GraphLine& line : lines) {
        const GraphGeometry::Segment segment = GraphGeometry::segment(line, rowHeight);
        QPainterPath path(segment.start);
        if (segment.isStraight)
            path.lineTo(segment.end);
        else
            path.cubicTo(segment.control1, segment.control2, segment.end);
        painter.setPen(QPen(GraphPainter::laneColor(line.colorIndex), GraphGeometry::strokeWidth, Qt::SolidLine,
                            Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

}  // namespace

void GraphPainter::paintLanesAbove(QPainter& painter, const QRect& cell, const GraphNode& node)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(cell);
    painter.translate(cell.topLeft());
    drawLines(painter, GraphGeometry::linesAbove(node), cell.height());
    painter.restore();
}

void GraphPainter::paint(QPainter& painter, const QRect& cell, const GraphNode& node, const QColor& surface,
                         const QColor& headMark, bool isHead)
{
    const double rowHeight = cell.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(cell);
    painter.translate(cell.topLeft());

    // Lines first, so the dot sits on top of the lanes that meet it.
    drawLines(painter, node.lines, rowHeight);

    GraphGeometry::Dot dot = GraphGeometry::dot(node, rowHeight);
    // A commit in a lane beyond the column's room keeps its dot, whole, at
    // the column's edge; only the lines run on out of sight.
    const double widest = GraphGeometry::headMarkDiameter / 2 + GraphGeometry::ringStrokeWidth + 1;
    dot.center.setX(std::min(dot.center.x(), cell.width() - widest));
    const QColor color = laneColor(node.colorIndex);
    // On a selected row of the lane's own hue the dot keeps its shape by an edge in the row's text colour.
    const QColor edge = blendsInto(color, surface) ? headMark : surface;
    if (isHead) {
        const double diameter = GraphGeometry::headMarkDiameter + 2 * GraphGeometry::ringStrokeWidth;
        painter.setPen(QPen(headMark, 1.5));
        painter.setBrush(surface);
        painter.drawEllipse(dot.center, diameter / 2, diameter / 2);
    }
    const double radius = dot.diameter / 2;
    if (dot.isRing) {
        painter.setPen(QPen(blendsInto(color, surface) ? headMark : color, GraphGeometry::ringStrokeWidth));
        painter.setBrush(surface);
        painter.drawEllipse(dot.center, radius - GraphGeometry::ringStrokeWidth / 2,
                            radius - GraphGeometry::ringStrokeWidth / 2);
    } else {
        // A thin edge in the surface colour keeps the dot apart from a highlight of a like hue.
        painter.setPen(QPen(edge, 1));
        painter.setBrush(color);
        painter.drawEllipse(dot.center, radius, radius);
    }
    painter.restore();
}

}  // namespace pallix::ui
