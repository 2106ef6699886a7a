#include "Repository/RebaseScratchFolders.h"

#include <QDir>
#include <QHash>
#include <QMutex>

namespace pallix {

namespace {

// Shared by every repository object of the process: one repository may be
// open more than once, and the rebase may end in another than the one where it stopped.
struct Registry {
    QMutex mutex;
    QHash<QString, QStringList> folders;  // by cleaned git directory
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

QString keyFor(const QString& gitDirectory)
{
    return QDir::cleanPath(QDir(gitDirectory).absolutePath());
}

}  // namespace

void RebaseScratchFolders::keep(const QString& gitDirectory, const QString& folder)
{
    Registry& kept = registry();
    const QMutexLocker lock(&kept.mutex);
    QStringList& folders = kept.folders[keyFor(gitDirectory)];
    if (!folders.contains(folder))
        folders.append(folder);
}

QStringList RebaseScratchFolders::release(const QString& gitDirectory)
{
    Registry& kept = registry();
    const QMutexLocker lock(&kept.mutex);
    return kept.folders.take(keyFor(gitDirectory));
}

}  // namespace pallix
