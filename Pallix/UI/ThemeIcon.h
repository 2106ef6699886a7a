#pragma once

#include <QIcon>
#include <QStyle>

namespace pallix::ui {

// An icon from the desktop's theme, or the style's own picture where the
// theme has none (no theme installed, or a name it lacks).
struct ThemeIcon {
    static QIcon get(const QString& name, QStyle::StandardPixmap fallback);
    // The same with a drawn fallback: a letter or symbol on a rounded square.
    static QIcon get(const QString& name, const QString& symbol);
};

}  // namespace pallix::ui
