#pragma once

#include "Records/BranchComparison.h"
#include "Parsers/CommitTextCache.h"
#include "Records/CommitInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix::LogParser {

// One page of history, newest first by author date; HEAD when no branch is given.
QStringList logArguments(int maxCount, int skip, const std::optional<QString>& branch = std::nullopt);

// The whole history in the order logArguments() pages through it, for a
// listing read as git writes it.
QStringList logStreamArguments(const std::optional<QString>& branch = std::nullopt);

// The length of the leading part of `output` that holds only whole records
// of the log formats above; the rest is a record git is still writing.
qsizetype completeRecordsLength(QByteArrayView output);

// The history of one file, following renames.
QStringList fileLogArguments(const QString& path, int maxCount);

// One commit, with its signature letter.
QStringList commitDetailArguments(const QString& sha);

// Commits on either side of base...compare, each led by git's side mark.
QStringList compareArguments(const QString& base, const QString& compare);

// Hashes of the commits in base..tip, newest first.
QStringList rangeArguments(const QString& base, const QString& tip);

// Records of the log formats above; malformed records and records with an
// unreadable date are skipped.
QList<CommitInfo> parse(const QByteArray& output);
// The same, sharing recurring text through `cache`, which a listing read in
// pieces keeps from one piece to the next.
QList<CommitInfo> parseSharing(QByteArrayView output, CommitTextCache& cache);

// The output of compareArguments(): "<" commits only in base, ">" only in
// compare, "=" those with an equivalent change on the other side. `files` is
// left empty (it comes from a numstat diff).
BranchComparison parseComparison(const QByteArray& output);

// One hash per line, as rev-list prints them.
QStringList parseCommitIDs(const QByteArray& output);

}  // namespace pallix::LogParser
