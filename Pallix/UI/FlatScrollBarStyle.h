#pragma once

#include <QProxyStyle>

namespace pallix::ui {

// The desktop's style with thin, flat scroll bars: a track in the view's own
// colour, a rounded handle and no arrow buttons.
//
// Everything is painted with opaque colours in plain rectangles (the rounded
// ends aside): the raster engine fills those directly, where the gradients
// and pen lines of the usual styles are split into pieces for a thread pool
// that every frame of a scrolling list would then wait for.
class FlatScrollBarStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int extent = 12;
    static constexpr int handleInset = 3;
    static constexpr int minimumHandleLength = 28;

    // Wraps the style named `baseStyleKey` (QStyleFactory's keys).
    explicit FlatScrollBarStyle(const QString& baseStyleKey);

    // Makes the application's style this one over the style it has now.
    static void install();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

}  // namespace pallix::ui
