#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// What sits around the history: linked worktrees, submodules, Git LFS, and
// exporting commits as patches or archives.
class RepositoryMaintenanceOperations {
public:
    virtual ~RepositoryMaintenanceOperations() = default;

    // Removes a linked worktree, then prunes stale worktree entries.
    virtual QCoro::Task<void> removeWorktree(QString path, bool force) = 0;

    // Submodule paths are relative to the working tree root.
    virtual QCoro::Task<void> initSubmodule(QString path) = 0;
    virtual QCoro::Task<void> updateSubmodule(QString path) = 0;
    // Recursive; with `toRemote` the submodule moves to its remote branch's tip
    // instead of the commit the superproject records.
    virtual QCoro::Task<void> updateSubmodule(QString path, bool toRemote) = 0;
    virtual QCoro::Task<void> fetchSubmodule(QString path) = 0;
    virtual QCoro::Task<void> addSubmodule(QString url, QString path, std::optional<QString> branch) = 0;
    // Deinitialises the submodule, removes it from the index and the work tree
    // and deletes its repository under the git directory's "modules" folder.
    virtual QCoro::Task<void> removeSubmodule(QString path) = 0;

    // Git LFS. Without git-lfs the commands fail with GitShellError::lfsNotInstalled.
    // Tracks `pattern` with LFS and stages the changed .gitattributes.
    virtual QCoro::Task<void> lfsTrack(QString pattern) = 0;
    virtual QCoro::Task<void> lfsPull() = 0;
    virtual QCoro::Task<bool> isLFSInstalled() = 0;
    // Those of `paths` (relative to the root) that the attributes route
    // through the LFS filter, in the given order.
    virtual QCoro::Task<QStringList> lfsFiles(QStringList paths) = 0;

    // The mail-style patch of each commit, in the given order, concatenated.
    virtual QCoro::Task<QByteArray> formatPatches(QStringList shas) = 0;
    // Writes the tree of `revision` to `file`; git picks the format from the
    // file's extension (".zip", ".tar.gz", ...).
    virtual QCoro::Task<void> archive(QString revision, QString file) = 0;
};

}  // namespace pallix
