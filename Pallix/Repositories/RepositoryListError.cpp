/*
 * Gives each kind of repository-list error a sentence for the user, filling in the subject where
 * the kind names a folder or an id.
 */
#include "Repositories/RepositoryListError.h"

namespace pallix {

QString RepositoryListError::description() const
{
    switch (m_kind) {
    case Kind::folderMissing:
        return QStringLiteral("This folder no longer exists. It may have been moved or deleted.");
    case Kind::noSuchBookmark:
        // For this kind, the subject is the id as plistUuidString spells it.
        return QStringLiteral("No repository in the list has the id %1.").arg(m_subject);
    case Kind::noSuchGroup:
        return QStringLiteral("No group in the list has the id %1.").arg(m_subject);
    case Kind::trashFailed:
        return QStringLiteral("%1 could not be moved to the Trash.").arg(m_subject);
    }
    // Reached only for a Kind value outside the enumerators; it gives an empty string.
    return {};
}

}  // namespace pallix
