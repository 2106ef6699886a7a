#pragma once

#include <QString>

#include <optional>

namespace pallix {

// How the working-copy screen lists files: the changed ones flat or as a
// folder tree, or every tracked file.
enum class FileViewMode { flatModified, treeModified, allFiles };

// "List", "Tree", "All Files": stored and shown alike.
QString fileViewModeRawValue(FileViewMode mode);
std::optional<FileViewMode> fileViewModeFromRawValue(const QString& value);

}  // namespace pallix
