#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/IndexFreshener.h"
#include "Repository/RepositoryWorkingTreeOperations.h"

namespace pallix {

// Reading and changing the working tree and the index: status, staging,
// discarding, patches, file moves and restores, ignore rules, cleaning and
// conflicts.
class WorkingTreeCommands : public AreaCommands, public RepositoryWorkingTreeOperations {
public:
    explicit WorkingTreeCommands(RepositoryParts parts);

    // Waits for the index refresh that a slow status may have started.
    QCoro::Task<void> indexRefreshSettled() const { return m_freshener->settled(); }

    QCoro::Task<QList<StatusEntry>> status() override;
    // The status of one path only: git looks at nothing else, which on a
    // large work tree is far cheaper. A staged rename shows as its two halves
    // here, an added and a deleted path.
    QCoro::Task<QList<StatusEntry>> statusOfPath(QString path);
    QCoro::Task<bool> hasUncommittedChanges() override;
    QCoro::Task<QStringList> listTrackedFiles() override;
    QCoro::Task<QStringList> untrackedFiles() override;
    QCoro::Task<void> stage(QStringList paths) override;
    QCoro::Task<void> stageAll() override;
    QCoro::Task<void> unstage(QStringList paths) override;
    QCoro::Task<void> unstageAll() override;
    QCoro::Task<void> discardChanges(QStringList paths) override;
    QCoro::Task<void> applyPatchText(QByteArray patch, bool toIndex, bool reverse) override;
    QCoro::Task<void> applyHunk(HunkAction action, DiffResult diff, qsizetype hunkIndex, QSet<QString> lineIds) override;
    QCoro::Task<void> applyPatch(QString file, bool toIndex, bool checkOnly) override;
    QCoro::Task<void> stopTracking(QStringList paths) override;
    QCoro::Task<void> moveFile(QString from, QString to) override;
    QCoro::Task<void> restoreFile(QString path, QString revision, std::optional<QString> revisionPath) override;
    QCoro::Task<void> ignore(QStringList patterns, bool localOnly) override;
    QCoro::Task<void> cleanUntracked(bool directories, bool force) override;
    QCoro::Task<ConflictVersions> conflictVersions(QString path) override;
    QCoro::Task<void> resolveConflict(QString path, ConflictSide side) override;
    QCoro::Task<void> markResolved(QString path) override;

private:
    std::shared_ptr<IndexFreshener> m_freshener;
};

}  // namespace pallix
