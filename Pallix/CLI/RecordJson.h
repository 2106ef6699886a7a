#pragma once

#include "Parsers/DiffParser.h"
#include "Records/AheadBehind.h"
#include "Records/BranchCIStatus.h"
#include "Records/BranchComparison.h"
#include "Records/BranchInfo.h"
#include "Records/BranchPullRequest.h"
#include "Records/BranchStack.h"
#include "Records/ChangedFileStat.h"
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

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace pallix::cli {

// Records as --json prints them: keys are the record's field names, enum
// cases their case names, dates ISO 8601 in UTC, absent optionals left out.

// "2024-01-15T10:01:00Z".
QString isoDate(const QDateTime& date);

QJsonObject toJson(const CommitInfo& commit);
// The text of toJson(commit), written straight into `out`.
void appendJson(QByteArray& out, const CommitInfo& commit);
QJsonObject toJson(const BranchInfo& branch);
QJsonObject toJson(const TagInfo& tag);
QJsonObject toJson(const RemoteInfo& remote);
QJsonObject toJson(const StatusEntry& entry);
QJsonObject toJson(const StashEntry& stash);
QJsonObject toJson(const ReflogEntry& entry);
QJsonObject toJson(const WorktreeInfo& worktree);
QJsonObject toJson(const SubmoduleInfo& submodule);
QJsonObject toJson(const AheadBehind& counts);
QJsonObject toJson(const ChangedFileStat& file);
QJsonObject toJson(const BranchComparison& comparison);
QJsonArray toJson(const QStringList& strings);
QJsonObject toJson(const BranchPullRequest& pullRequest);
QJsonObject toJson(const BranchCIStatus& status);
QJsonObject toJson(const StackLayer& layer);
QJsonObject toJson(const BranchStack& stack);
QJsonObject toJson(const DuplicateBranch& duplicate);

// Diffs
QJsonObject toJson(const DiffLine& line);
QJsonObject toJson(const HunkData& hunk);
QJsonObject toJson(const DiffStats& stats);
QJsonObject toJson(const DiffResult& diff);
// The text of toJson(diff), written straight into `out`: a diff may hold a
// hundred thousand lines. `drain`, when given, is called with `out` after
// each line and may print and empty it.
using JsonDrain = std::function<void(QByteArray& out)>;
void appendJson(QByteArray& out, const DiffResult& diff, const JsonDrain& drain = {});
QJsonObject toJson(const FileDiff& file);
QJsonObject toJson(const DiffParser::NameStatus& file);  // {"path", "status"}

template <typename Record>
QJsonArray toJson(const QList<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(toJson(record));
    return array;
}

}  // namespace pallix::cli
