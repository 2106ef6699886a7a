#pragma once

#include <QDateTime>

namespace pallix {

// When a secondary tab last reloaded: the session's refresh generation then,
// and the time.
struct TabRefresh {
    qint64 generation = 0;
    QDateTime date;

    bool operator==(const TabRefresh&) const = default;
};

}  // namespace pallix
