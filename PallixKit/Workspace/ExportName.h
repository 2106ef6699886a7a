#pragma once

#include "Records/CommitInfo.h"

#include <QList>
#include <QString>

namespace pallix::ExportName {

// Text made safe for a file name: split at every character other than
// letters, digits, "-", "_" and "."; empty pieces dropped; the pieces joined
// with "-"; at most `limit` characters.
QString fileSafe(const QString& text, int limit);

// "<7-character hash>-<subject>.patch" for one commit, "<n>-commits.patch"
// for several.
QString patchFileName(const QList<CommitInfo>& commits);

// The archive of a commit's files.
QString archiveFileName(const CommitInfo& commit);

}  // namespace pallix::ExportName
