#pragma once

#include "Records/DiffSection.h"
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
    // The header and binary patch as git printed them, for writing the diff
    // back as a patch: one section, or two for a change of type. Empty for a
    // diff that was not parsed from git's output.
    QList<DiffSection> sections;

    bool operator==(const DiffResult&) const = default;
};

}  // namespace pallix
