#pragma once

#include "Records/CommitInfo.h"

#include <QList>
#include <QString>

namespace pallix {

// What the user asked to do from the history list, with what it acts on.
struct HistoryAction {
    enum class Kind {
        createBranch,
        createTag,
        revert,
        reset,
        reword,
        squash,
        squashCommits,
        interactiveRebase,
        drop,
        fileHistory,
        compare,
    };

    Kind kind = Kind::createBranch;
    QList<CommitInfo> commits;  // one, or several for squashCommits
    QString path;  // fileHistory
    QString branch;  // compare

    static HistoryAction forCommit(Kind kind, CommitInfo commit);
    static HistoryAction squashing(QList<CommitInfo> commits);
    static HistoryAction fileHistory(QString path);
    static HistoryAction compare(QString branch);

    // "reword-<hash>", "file-<path>", "compare-<branch>": stable for the view.
    QString identity() const;
    // Whether it changes commits that may already have been pushed.
    bool rewritesHistory() const;

    bool operator==(const HistoryAction&) const = default;
};

}  // namespace pallix
