#pragma once

#include <QString>

namespace pallix {

enum class FileStatus {
    unmodified,
    modified,
    added,
    deleted,
    renamed,
    copied,
    untracked,
    ignored,
    conflicted,
    typeChange,
};

// The case name ("typeChange"), as written to JSON.
QString fileStatusName(FileStatus status);

}  // namespace pallix
