#pragma once

#include <QString>
#include <QStringList>

namespace pallix {

// The scratch folders of interactive rebases that stopped half-way: git reads
// their message files when the rebase goes on, so they stay until it ends.
//
// Only this process's memory says which folders they are. A note on disk
// (under .git, say) could be edited to name any folder, and removing what it
// names would then delete that folder; a folder made by another process, or
// before a restart, is left for the system's clean-up of temporary files.
class RebaseScratchFolders {
public:
    // Remembers `folder`, made by this process, for the repository whose git
    // directory is `gitDirectory`.
    static void keep(const QString& gitDirectory, const QString& folder);
    // The folders remembered for `gitDirectory`, forgotten as they are handed out.
    static QStringList release(const QString& gitDirectory);
};

}  // namespace pallix
