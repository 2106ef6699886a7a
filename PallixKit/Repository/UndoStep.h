#pragma once

#include "Records/WriteOptions.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pallix {

// How to reverse a write that succeeded, as the write itself knows it: what
// it announces on the write path, for the undo manager to turn into an
// undoable action.
struct UndoStep {
    enum class Kind {
        checkout,  // `branch` checked out, HEAD was on `previous`
        deleteBranch,  // `branch` deleted; it pointed at `commit`
        stage,  // `paths` staged
        unstage,  // `paths` unstaged
        moveHead,  // HEAD moved from `commit` to `newCommit` (a commit, an amend, a reset)
        group,  // `steps` done as one action: undone last first, redone in order
    };

    Kind kind = Kind::checkout;
    QString description;  // the menu's words for the write: "Checkout 'main'"
    QString branch;
    QString previous;
    QString commit;
    QString newCommit;
    ResetMode mode = ResetMode::mixed;  // how moveHead goes back and forth
    QStringList paths;
    std::vector<UndoStep> steps;

    static UndoStep checkout(QString target, QString previous);
    static UndoStep deleteBranch(QString name, QString commit);
    static UndoStep stage(QStringList paths);
    static UndoStep unstage(QStringList paths);
    static UndoStep moveHead(QString description, QString from, QString to, ResetMode mode);
    static UndoStep group(QString description, std::vector<UndoStep> steps);

    bool operator==(const UndoStep&) const = default;
};

}  // namespace pallix
