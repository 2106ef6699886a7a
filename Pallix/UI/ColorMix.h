#pragma once

#include <QColor>

namespace pallix::ui {

// `tint` laid over `base` at `amount` (0 to 1), as an opaque colour: the
// washes and shades the interface derives from a palette, so that they read
// on a light palette and a dark one alike.
inline QColor mixedColor(const QColor& base, const QColor& tint, double amount)
{
    return QColor::fromRgbF(float(base.redF() + (tint.redF() - base.redF()) * amount),
                            float(base.greenF() + (tint.greenF() - base.greenF()) * amount),
                            float(base.blueF() + (tint.blueF() - base.blueF()) * amount));
}

}  // namespace pallix::ui
