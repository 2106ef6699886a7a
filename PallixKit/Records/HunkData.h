#pragma once

#include "Records/DiffLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pallix {

struct HunkData {
    QString id;      // the hunk's position in the file ("0", "1", ...)
    QString header;  // the whole "@@ ... @@ context" line as git printed it
    int oldStart = 0;
    int oldCount = 0;
    int newStart = 0;
    int newCount = 0;
    QList<DiffLine> lines;
    QByteArray rawHeader;  // the header line's bytes without the newline, shared like DiffLine::raw

    bool operator==(const HunkData&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::HunkData, Q_RELOCATABLE_TYPE);
