#pragma once

#include "Records/FileDiff.h"
#include "Records/StashEntry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// Putting work aside: stashes, their contents, and snapshots of the work tree.
class RepositoryStashOperations {
public:
    virtual ~RepositoryStashOperations() = default;

    virtual QCoro::Task<QList<StashEntry>> stashes() = 0;
    // Every file of stash@{index}, untracked ones included.
    virtual QCoro::Task<QList<FileDiff>> stashDiff(int index) = 0;

    // Stashes the changes (only those of `paths` when given; untracked files
    // too when asked) and cleans them from the work tree. An empty message
    // leaves git's own "WIP on ..." message.
    virtual QCoro::Task<void> stashCreate(QString message, bool includeUntracked, QStringList paths) = 0;
    // Applies stash@{index}; `drop` pops it, removing it once applied.
    virtual QCoro::Task<void> stashApply(int index, bool drop) = 0;
    // Fails with GitRepositoryError::stashIndexOutOfRange before running git
    // when there is no stash@{index}.
    virtual QCoro::Task<void> stashDrop(int index) = 0;
    // Records the work tree and the index as a new stash without touching
    // either; with `includeUntracked` the stash also holds the untracked files,
    // so that applying it brings them back. Returns the stash commit, or none
    // when there was nothing to save.
    virtual QCoro::Task<std::optional<QString>> saveSnapshot(QString message, bool includeUntracked) = 0;
};

}  // namespace pallix
