#pragma once

#include <QtGlobal>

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

// Plain Qt and optional members: lists may move records with memmove.
Q_DECLARE_TYPEINFO(pallix::StatusEntry, Q_RELOCATABLE_TYPE);
