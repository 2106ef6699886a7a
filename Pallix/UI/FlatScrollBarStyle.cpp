/*
 * A proxy style that takes over scroll bar geometry, hit testing and painting and passes every
 * other control to the wrapped style. scrollBarPart is the single source of geometry:
 * subControlRect, hitTestComplexControl and drawComplexControl all ask it, so the handle that is
 * painted is the handle that takes clicks. The bar is a flat track with a handle whose shade
 * handleInk chooses from the bar's state. polish turns on hover for scroll bars so that state
 * follows the pointer.
 */
#include "UI/FlatScrollBarStyle.h"

#include "UI/ColorMix.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace pallix::ui {

namespace {

// Where `part` of the bar is: the whole bar is the track, the handle's
// length shows the visible share of the range, and there are no buttons.
QRect scrollBarPart(const QStyleOptionSlider& bar, QStyle::SubControl part)
{
    const QRect whole = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // Computed in 64 bits so a range spanning most of int does not overflow, nor does the product
    // below.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    // With no range the handle fills the whole bar.
    int handle = length;
    if (range > 0) {
        // Handle length is the page's share of range plus page: length 400, pageStep 100, range
        // 300 gives 400 * 100 / 400 = 100 pixels. The lower bound is min(28, length) so a bar
        // shorter than the minimum still clamps to a valid interval.
        const qint64 share = qint64(length) * bar.pageStep / (range + bar.pageStep);
        handle = int(std::clamp<qint64>(share, std::min(FlatScrollBarStyle::minimumHandleLength, length), length));
    }
    // Maps the slider position into 0 .. length - handle; upsideDown reverses it.
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                          : QRect(whole.left(), whole.top() + from, whole.width(), size);
    };
    QRect rect;
    switch (part) {
    case QStyle::SC_ScrollBarGroove:
        rect = whole;
        break;
    case QStyle::SC_ScrollBarSlider:
        rect = along(start, handle);
        break;
    case QStyle::SC_ScrollBarSubPage:
        rect = along(0, start);
        break;
    case QStyle::SC_ScrollBarAddPage:
        rect = along(start + handle, length - start - handle);
        break;
    // Arrow buttons and any other part get an empty rectangle, so the bar has no buttons.
    default:
        break;
    }
    // visualRect mirrors the part for right-to-left layouts.
    return QStyle::visualRect(bar.direction, whole, rect);
}

// The share of text colour mixed into the base: 0.15 disabled, 0.55 pressed, 0.45 hovered, 0.30 at
// rest. Pressed and hovered apply only while the handle is the active sub-control, so pressing the
// track leaves the handle at its resting shade.
qreal handleInk(const QStyleOptionSlider& bar)
{
    if (!(bar.state & QStyle::State_Enabled))
        return 0.15;
    if (!(bar.activeSubControls & QStyle::SC_ScrollBarSlider))
        return 0.30;
    if (bar.state & QStyle::State_Sunken)
        return 0.55;
    return bar.state & QStyle::State_MouseOver ? 0.45 : 0.30;
}

// A bar with round ends: a plain rectangle and two small discs, so that only
// the discs go through the antialiasing rasterizer.
void paintHandle(QPainter& painter, const QRect& handle, const QColor& colour, bool horizontal)
{
    const int thickness = horizontal ? handle.height() : handle.width();
    const int length = horizontal ? handle.width() : handle.height();
    // A handle no longer than it is thick is drawn as a plain rectangle without round ends.
    if (length <= thickness) {
        painter.fillRect(handle, colour);
        return;
    }
    // For a 6-pixel-thick handle the radius is 3: the rectangle stops 3 pixels short of each end
    // and a 6-pixel disc covers each end.
    const int radius = thickness / 2;
    const QRect middle = horizontal ? handle.adjusted(radius, 0, -radius, 0) : handle.adjusted(0, radius, 0, -radius);
    painter.fillRect(middle, colour);
    const QRectF first(handle.topLeft(), QSizeF(thickness, thickness));
    const QRectF last = horizontal ? first.translated(length - thickness, 0) : first.translated(0, length - thickness);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(first);
    painter.drawEllipse(last);
    painter.restore();
}

}  // namespace

FlatScrollBarStyle::FlatScrollBarStyle(const QString& baseStyleKey) : QProxyStyle(baseStyleKey) {}

void FlatScrollBarStyle::install()
{
    // The current style's name is passed so the proxy builds its own base style from that key;
    // QApplication::setStyle takes ownership of the new style.
    QApplication::setStyle(new FlatScrollBarStyle(QApplication::style()->name()));
}

int FlatScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumHandleLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect FlatScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl subControl, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            return scrollBarPart(*bar, subControl);
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QStyle::SubControl FlatScrollBarStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                             const QPoint& point, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // The handle is tested first; the pages abut it, so a point on the handle resolves to
            // the handle.
            for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
                if (scrollBarPart(*bar, part).contains(point))
                    return part;
            }
            // A point inside the bar that no part covers, as when the pages are empty, counts as
            // the track.
            return bar->rect.contains(point) ? SC_ScrollBarGroove : SC_None;
        }
    }
    return QProxyStyle::hitTestComplexControl(control, option, point, widget);
}

void FlatScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
    if (!bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QColor surface = bar->palette.color(QPalette::Base);
    const QColor ink = bar->palette.color(QPalette::Text);
    // The track is the base colour moved 4% toward the text colour.
    painter->fillRect(bar->rect, mixedColor(surface, ink, 0.04));
    // With nothing to scroll only the track is painted.
    if (bar->maximum <= bar->minimum)
        return;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    QRect handle = scrollBarPart(*bar, SC_ScrollBarSlider);
    // Trims 2 pixels from the ends and handleInset from the sides: a 12-pixel bar gets a
    // 6-pixel-thick handle.
    handle = horizontal ? handle.adjusted(2, handleInset, -2, -handleInset)
                        : handle.adjusted(handleInset, 2, -handleInset, -2);
    paintHandle(*painter, handle, mixedColor(surface, ink, handleInk(*bar)), horizontal);
}

void FlatScrollBarStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The handle darkens under the pointer.
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

}  // namespace pallix::ui
