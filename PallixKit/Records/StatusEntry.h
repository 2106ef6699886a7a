#pragma once

#include "Records/FileStatus.h"

#include <QString>

namespace pallix {

struct StatusEntry {
    QString id;  // the path
    QString path;  // relative to the working tree root, exactly as on disk
    FileStatus indexStatus = FileStatus::unmodified;
    FileStatus workdirStatus = FileStatus::unmodified;

    bool operator==(const StatusEntry&) const = default;
};

}  // namespace pallix
