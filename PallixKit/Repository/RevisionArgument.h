#pragma once

#include "Git/GitRepositoryError.h"

namespace pallix {

// Revisions and ref names go into git's argument vector where git would also
// accept options; one that starts with "-" could make git write files or run
// programs, and no commit, branch or tag is named that way. Rejects it with
// the "not found" error the caller names.
inline const QString& requireRevision(const QString& revision, GitRepositoryError (*notFound)(const QString&))
{
    if (revision.isEmpty() || revision.startsWith(QLatin1Char('-')))
        throw notFound(revision);
    return revision;
}

}  // namespace pallix
