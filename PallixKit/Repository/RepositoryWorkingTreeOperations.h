#pragma once

#include "Records/ConflictSide.h"
#include "Records/ConflictVersions.h"
#include "Records/StatusEntry.h"

#include <QByteArray>
#include "Records/DiffResult.h"
#include "Records/HunkAction.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>

#include <optional>

namespace pallix {

// Reading and changing the working tree and the index. Paths are relative to the
// repository's root, as status reports them.
class RepositoryWorkingTreeOperations {
public:
    virtual ~RepositoryWorkingTreeOperations() = default;

    virtual QCoro::Task<QList<StatusEntry>> status() = 0;
    // The light check: tracked changes only, no untracked files.
    virtual QCoro::Task<bool> hasUncommittedChanges() = 0;
    virtual QCoro::Task<QStringList> listTrackedFiles() = 0;
    virtual QCoro::Task<QStringList> untrackedFiles() = 0;

    virtual QCoro::Task<void> stage(QStringList paths) = 0;
    virtual QCoro::Task<void> stageAll() = 0;
    // Also in a repository without commits, where the paths leave the index.
    virtual QCoro::Task<void> unstage(QStringList paths) = 0;
    virtual QCoro::Task<void> unstageAll() = 0;
    // Puts the paths back as HEAD has them, in the index and the work tree;
    // untracked paths are deleted. Nothing else is touched.
    virtual QCoro::Task<void> discardChanges(QStringList paths) = 0;

    // Applies a patch text (hunks or lines of the working-copy diff) to the
    // index (`toIndex`) or to the work tree, reversed when `reverse`. A patch
    // git refuses fails with GitRepositoryError::applyPatchFailed.
    virtual QCoro::Task<void> applyPatchText(QByteArray patch, bool toIndex, bool reverse) = 0;
    // Stages, unstages or discards hunk `hunkIndex` of `diff`, or only its
    // lines `lineIds` (the line actions; none chosen: every changed line), by
    // applying a patch built from the diff's own bytes. A diff that no longer
    // matches the file fails with applyPatchFailed and changes nothing.
    virtual QCoro::Task<void> applyHunk(HunkAction action, DiffResult diff, qsizetype hunkIndex,
                                        QSet<QString> lineIds) = 0;
    // Applies the patch file at `file` (an absolute path) to the work tree,
    // and to the index too when `toIndex`; `checkOnly` only tests whether it
    // applies. Refusal fails with GitRepositoryError::applyPatchFailed.
    virtual QCoro::Task<void> applyPatch(QString file, bool toIndex, bool checkOnly) = 0;

    // Removes the paths from the index and keeps the files.
    virtual QCoro::Task<void> stopTracking(QStringList paths) = 0;
    // Renames a file or folder; tracked content is moved in the index too. An
    // existing destination fails with GitRepositoryError::destinationExists
    // before anything moves.
    virtual QCoro::Task<void> moveFile(QString from, QString to) = 0;
    // Writes `path` as it was in `revision`; `revisionPath` names the file
    // there when it had another path at that revision.
    virtual QCoro::Task<void> restoreFile(QString path, QString revision, std::optional<QString> revisionPath) = 0;
    // Appends ignore patterns to the root .gitignore, or when `localOnly` to
    // the repository's private exclude file.
    virtual QCoro::Task<void> ignore(QStringList patterns, bool localOnly) = 0;
    // Deletes untracked files (not ignored ones), and untracked folders when
    // `directories`. Without `force` git refuses unless clean.requireForce is off.
    virtual QCoro::Task<void> cleanUntracked(bool directories, bool force) = 0;

    // Both sides of a conflicted file, as text.
    virtual QCoro::Task<ConflictVersions> conflictVersions(QString path) = 0;
    // Resolves a conflicted file by taking one side whole; when that side
    // deleted the file, the file is deleted.
    virtual QCoro::Task<void> resolveConflict(QString path, ConflictSide side) = 0;
    // Marks a conflicted file resolved as the work tree has it now (a file
    // no longer there is resolved as deleted).
    virtual QCoro::Task<void> markResolved(QString path) = 0;
};

// A pattern for ignore() that matches exactly `name`, a file name or path:
// "*", "?", "[" and "\" are escaped, as are a leading "#" or "!" and a
// trailing space, so git reads them literally.
QString ignorePatternForName(const QString& name);

}  // namespace pallix
