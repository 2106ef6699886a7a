/*
 * Turns a file status into the name written to JSON. Each enumerator has its own literal, spelled
 * exactly like the enumerator, including the camel-case "typeChange".
 */
#include "Records/FileStatus.h"

namespace pallix {

QString fileStatusName(FileStatus status)
{
    switch (status) {
    case FileStatus::unmodified: return QStringLiteral("unmodified");
    case FileStatus::modified: return QStringLiteral("modified");
    case FileStatus::added: return QStringLiteral("added");
    case FileStatus::deleted: return QStringLiteral("deleted");
    case FileStatus::renamed: return QStringLiteral("renamed");
    case FileStatus::copied: return QStringLiteral("copied");
    case FileStatus::untracked: return QStringLiteral("untracked");
    case FileStatus::ignored: return QStringLiteral("ignored");
    case FileStatus::conflicted: return QStringLiteral("conflicted");
    case FileStatus::typeChange: return QStringLiteral("typeChange");
    }
    // Only a value cast from outside the enumeration gets here; the caller gets an empty string,
    // which no enumerator produces.
    return {};
}

}  // namespace pallix
