#pragma once

#include <QHash>
#include <QString>

namespace pallix {

// Variables of a child process, name to value.
using Environment = QHash<QString, QString>;

// Lays `overlay` over `base`: on a name present in both, the overlay wins.
inline void layEnvironment(Environment& base, const Environment& overlay)
{
    for (auto it = overlay.cbegin(); it != overlay.cend(); ++it)
        base.insert(it.key(), it.value());
}

}  // namespace pallix
