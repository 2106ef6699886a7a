#pragma once

#include "Parsers/DiffParser.h"
#include "Records/BranchComparison.h"
#include "Records/BranchInfo.h"
#include "Records/CommitInfo.h"
#include "Records/DiffResult.h"
#include "Records/FileDiff.h"
#include "Records/ReflogEntry.h"
#include "Records/RemoteInfo.h"
#include "Records/StashEntry.h"
#include "Records/StatusEntry.h"
#include "Records/SubmoduleInfo.h"
#include "Records/TagInfo.h"
#include "Records/WorktreeInfo.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace pallix::cli {

// Records as the command line prints them without --json: one line per
// record, short aligned columns. An empty list gives an empty text.

// Each column padded to its widest cell, two spaces apart; the last is not padded.
QString alignedColumns(const QList<QStringList>& rows);

QString toTable(const QList<StatusEntry>& entries);
QString toTable(const QList<CommitInfo>& commits);
QString toTable(const CommitInfo& commit);
QString toTable(const QList<BranchInfo>& branches);
QString toTable(const QList<TagInfo>& tags);
QString toTable(const QList<RemoteInfo>& remotes);
QString toTable(const QList<StashEntry>& stashes);
QString toTable(const QList<ReflogEntry>& entries);
QString toTable(const QList<WorktreeInfo>& worktrees);
QString toTable(const QList<SubmoduleInfo>& submodules);
QString toTable(const BranchComparison& comparison);
QString toTable(const QStringList& lines);

// Diffs: a head line per file, then each hunk's header and its lines with
// their old and new numbers.
// As the bytes git printed: lines of a diff need not be UTF-8.
QByteArray toTable(const DiffResult& diff);
// The same appended to `out`; `drain`, when given, is called with `out` as
// lines are written and may print and empty it.
using TableDrain = std::function<void(QByteArray& out)>;
void appendTable(QByteArray& out, const DiffResult& diff, const TableDrain& drain = {});
QByteArray toTable(const QList<FileDiff>& files);
QString toTable(const QList<DiffParser::NameStatus>& files);
QString toTable(const QList<ChangedFileStat>& files);  // "+12  -3  path", "binary" without counts
QString toTable(const DiffStats& stats);

}  // namespace pallix::cli
