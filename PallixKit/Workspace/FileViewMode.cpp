/*
 * Maps each file view mode to the text that is both stored and shown, and turns that text back
 * into a mode with a case-sensitive match.
 */
#include "Workspace/FileViewMode.h"

namespace pallix {

QString fileViewModeRawValue(FileViewMode mode)
{
    switch (mode) {
    case FileViewMode::flatModified: return QStringLiteral("List");
    case FileViewMode::treeModified: return QStringLiteral("Tree");
    case FileViewMode::allFiles: return QStringLiteral("All Files");
    }
    // Reached only for a value outside the three enumerators, which gets an empty string.
    return {};
}

std::optional<FileViewMode> fileViewModeFromRawValue(const QString& value)
{
    // Any text that matches none of the three modes gives nothing.
    for (const FileViewMode mode : {FileViewMode::flatModified, FileViewMode::treeModified, FileViewMode::allFiles}) {
        if (fileViewModeRawValue(mode) == value)
            return mode;
    }
    return std::nullopt;
}

}  // namespace pallix
