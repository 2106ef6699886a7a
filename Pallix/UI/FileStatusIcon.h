#pragma once

#include "Records/FileStatus.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace pallix::ui {

// The badge a file list shows for a file's status: a letter on a colour
// that reads on light and dark palettes ("M" amber, "A" green, ...).
struct FileStatusIcon {
    static QIcon icon(FileStatus status);
    static QString letter(FileStatus status);
    static QColor color(FileStatus status);
    // "Modified", "Added", ... for tooltips and accessibility.
    static QString description(FileStatus status);
};

}  // namespace pallix::ui
