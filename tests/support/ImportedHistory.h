#pragma once

#include "support/TempRepo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pallix::test {

// One commit of a history written straight into a repository: its name
// (also the branch that points at it) and its parents, first parent first.
struct HistoryCommit {
    QString name;
    QStringList parents;
};

// Writes the commits with git fast-import, in the given order, the n-th one
// authored n minutes after the first (so git's author-date order lists them
// newest first), each under refs/heads/<name>, touching a file of its own.
// Returns each name's commit id.
QHash<QString, QString> importHistory(const TempRepo& repo, const QList<HistoryCommit>& commits);

// A long history with the shapes real projects have: a main line, short
// topic branches merged back, an octopus merge now and then, and topics that
// are merged twice across each other. `count` commits named "c0", "c1", ...
QList<HistoryCommit> generatedHistory(int count);
// The commits that are no commit's parent, in list order.
QStringList tipNames(const QList<HistoryCommit>& commits);

}  // namespace pallix::test
