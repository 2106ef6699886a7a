#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryStashOperations.h"

namespace pallix {

// Putting work aside: stashing, applying and dropping stashes, their
// contents, and snapshots that record the work tree as a stash without
// touching it.
class StashCommands : public AreaCommands, public RepositoryStashOperations {
public:
    explicit StashCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<StashEntry>> stashes() override;
    QCoro::Task<QList<FileDiff>> stashDiff(int index) override;
    QCoro::Task<void> stashCreate(QString message, bool includeUntracked, QStringList paths) override;
    QCoro::Task<void> stashApply(int index, bool drop) override;
    QCoro::Task<void> stashDrop(int index) override;
    QCoro::Task<std::optional<QString>> saveSnapshot(QString message, bool includeUntracked) override;
};

}  // namespace pallix
