#pragma once

#include "Records/DiffResult.h"
#include "Records/DiffStats.h"
#include "Records/FileStatus.h"

#include <QString>

#include <optional>

namespace pallix {

// A file in the changes of a commit or a stash.
struct FileDiff {
    QString path;
    FileStatus status = FileStatus::modified;
    std::optional<DiffResult> diff;
    DiffStats stats;

    bool operator==(const FileDiff&) const = default;
};

}  // namespace pallix
