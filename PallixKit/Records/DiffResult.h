#pragma once

#include "Records/DiffStats.h"
#include "Records/HunkData.h"

#include <QList>
#include <QString>

#include <optional>

namespace pallix {

// One file's diff.
struct DiffResult {
    QString filePath;                // the new path
    std::optional<QString> oldPath;  // the source of a rename or a copy
    bool isBinary = false;
    QList<HunkData> hunks;           // empty for binary files
    DiffStats stats;                 // added and deleted lines over all hunks

    bool operator==(const DiffResult&) const = default;
};

}  // namespace pallix
