/*
 * Turns the repository's record types into JSON for CLI output, in two ways. toJson builds
 * QJsonObject trees. appendJson writes JSON text straight into a byte buffer through
 * JsonText::ObjectWriter, for commits and diffs. Optional fields are left out rather than written
 * as null, and every date goes through isoDate as a UTC ISO string. The text writers emit keys in
 * sorted order, which is the order QJsonObject keeps its keys in, so both paths give objects with
 * the same key order. The diff writers take a JsonDrain, which is called after each diff line so
 * the caller can empty the buffer while a large diff is still being written.
 */
#include "RecordJson.h"

#include "JsonText.h"

namespace pallix::cli {

namespace {

// Adds the key only when a value is present. Value must be convertible to QJsonValue.
template <typename Value>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<Value>& value)
{
    if (value)
        object.insert(key, *value);
}

// For dates, this non-template overload is chosen over the template. QJsonValue has no date type,
// so the value is stored as isoDate's string.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value)
{
    if (value)
        object.insert(key, isoDate(*value));
}

}  // namespace

// Qt's ISO form is empty after year 9999, which git stores as readily as any
// other; the year is written with as many digits as it has, as git does.
QString isoDate(const QDateTime& date)
{
    // Converting to UTC first makes the literal 'Z' in the fallback format true and makes both
    // branches give the same zone.
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    // Inside 0–9999 Qt's own ISO form is used. Outside it, the year is written by hand.
    if (day.year() >= 0 && day.year() <= 9999)
        return utc.toString(Qt::ISODate);
    // For example, year 12000 gives "12000" followed by "-01-02T03:04:05Z". A negative year keeps
    // its sign from QString::number.
    return QString::number(day.year()) + utc.toString(QStringLiteral("-MM-ddTHH:mm:ssZ"));
}

QJsonObject toJson(const CommitInfo& commit)
{
    QJsonObject object{
        {QStringLiteral("id"), commit.id},
        {QStringLiteral("message"), commit.message()},
        {QStringLiteral("summary"), commit.summary},
        {QStringLiteral("authorName"), commit.authorName},
        {QStringLiteral("authorEmail"), commit.authorEmail},
        {QStringLiteral("authorDate"), isoDate(commit.authorDate)},
        {QStringLiteral("committerName"), commit.committerName},
        {QStringLiteral("committerEmail"), commit.committerEmail},
        {QStringLiteral("committerDate"), isoDate(commit.committerDate)},
        {QStringLiteral("parentIDs"), toJson(commit.parentIDs)},
        {QStringLiteral("isSigned"), commit.isSigned},
    };
    // "body" appears only when the commit has one.
    insertOptional(object, QStringLiteral("body"), commit.body());
    return object;
}

void appendJson(QByteArray& out, const CommitInfo& commit)
{
    // In toJson's keys' order.
    JsonText::ObjectWriter object(out);
    // Keys are written alphabetically to match the order of toJson's QJsonObject. "body" is
    // written only when present, and "message" comes from the stored UTF-8 bytes in messageUtf8
    // rather than from message().
    object.string(QLatin1StringView("authorDate"), isoDate(commit.authorDate));
    object.string(QLatin1StringView("authorEmail"), commit.authorEmail);
    object.string(QLatin1StringView("authorName"), commit.authorName);
    if (const std::optional<QString> body = commit.body())
        object.string(QLatin1StringView("body"), *body);
    object.string(QLatin1StringView("committerDate"), isoDate(commit.committerDate));
    object.string(QLatin1StringView("committerEmail"), commit.committerEmail);
    object.string(QLatin1StringView("committerName"), commit.committerName);
    object.string(QLatin1StringView("id"), commit.id);
    object.boolean(QLatin1StringView("isSigned"), commit.isSigned);
    object.utf8String(QLatin1StringView("message"), commit.messageUtf8);
    object.strings(QLatin1StringView("parentIDs"), commit.parentIDs);
    object.string(QLatin1StringView("summary"), commit.summary);
    // Closes the object. Nothing more may be written through this writer after this call.
    object.finish();
}

QJsonObject toJson(const BranchInfo& branch)
{
    QJsonObject object{
        {QStringLiteral("id"), branch.id},
        {QStringLiteral("name"), branch.name},
        {QStringLiteral("isLocal"), branch.isLocal},
        {QStringLiteral("isRemote"), branch.isRemote},
        {QStringLiteral("isHEAD"), branch.isHEAD},
        {QStringLiteral("targetSHA"), branch.targetSHA},
        {QStringLiteral("ahead"), branch.ahead},
        {QStringLiteral("behind"), branch.behind},
    };
    insertOptional(object, QStringLiteral("remoteName"), branch.remoteName);
    insertOptional(object, QStringLiteral("upstream"), branch.upstream);
    return object;
}

QJsonObject toJson(const TagInfo& tag)
{
    QJsonObject object{
        {QStringLiteral("id"), tag.id},
        {QStringLiteral("name"), tag.name},
        {QStringLiteral("targetSHA"), tag.targetSHA},
        {QStringLiteral("isAnnotated"), tag.isAnnotated},
    };
    insertOptional(object, QStringLiteral("message"), tag.message);
    insertOptional(object, QStringLiteral("taggerName"), tag.taggerName);
    insertOptional(object, QStringLiteral("taggerDate"), tag.taggerDate);
    return object;
}

QJsonObject toJson(const RemoteInfo& remote)
{
    QJsonObject object{
        {QStringLiteral("id"), remote.id},
        {QStringLiteral("name"), remote.name},
        {QStringLiteral("url"), remote.url},
    };
    insertOptional(object, QStringLiteral("pushURL"), remote.pushURL);
    return object;
}

QJsonObject toJson(const StatusEntry& entry)
{
    return {
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("path"), entry.path},
        {QStringLiteral("indexStatus"), fileStatusName(entry.indexStatus)},
        {QStringLiteral("workdirStatus"), fileStatusName(entry.workdirStatus)},
    };
}

QJsonObject toJson(const StashEntry& stash)
{
    QJsonObject object{
        {QStringLiteral("id"), stash.id},
        {QStringLiteral("message"), stash.message},
        {QStringLiteral("sha"), stash.sha},
        {QStringLiteral("date"), isoDate(stash.date)},
    };
    insertOptional(object, QStringLiteral("branchName"), stash.branchName);
    return object;
}

QJsonObject toJson(const ReflogEntry& entry)
{
    return {
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("oldSHA"), entry.oldSHA},
        {QStringLiteral("newSHA"), entry.newSHA},
        {QStringLiteral("committerName"), entry.committerName},
        {QStringLiteral("committerEmail"), entry.committerEmail},
        {QStringLiteral("date"), isoDate(entry.date)},
        {QStringLiteral("message"), entry.message},
    };
}

QJsonObject toJson(const WorktreeInfo& worktree)
{
    QJsonObject object{
        {QStringLiteral("path"), worktree.path},
        {QStringLiteral("headSHA"), worktree.headSHA},
        {QStringLiteral("isMain"), worktree.isMain},
        {QStringLiteral("isPrunable"), worktree.isPrunable},
        {QStringLiteral("isLocked"), worktree.isLocked},
    };
    insertOptional(object, QStringLiteral("branch"), worktree.branch);
    return object;
}

QJsonObject toJson(const SubmoduleInfo& submodule)
{
    QJsonObject object{
        {QStringLiteral("name"), submodule.name},
        {QStringLiteral("path"), submodule.path},
        {QStringLiteral("state"), submoduleStateName(submodule.state)},
    };
    insertOptional(object, QStringLiteral("url"), submodule.url);
    insertOptional(object, QStringLiteral("sha"), submodule.sha);
    return object;
}

QJsonObject toJson(const AheadBehind& counts)
{
    return {{QStringLiteral("ahead"), counts.ahead}, {QStringLiteral("behind"), counts.behind}};
}

QJsonObject toJson(const ChangedFileStat& file)
{
    QJsonObject object{{QStringLiteral("path"), file.path}};
    insertOptional(object, QStringLiteral("additions"), file.additions);
    insertOptional(object, QStringLiteral("deletions"), file.deletions);
    return object;
}

QJsonObject toJson(const BranchComparison& comparison)
{
    return {
        {QStringLiteral("onlyInBase"), toJson(comparison.onlyInBase)},
        {QStringLiteral("onlyInCompare"), toJson(comparison.onlyInCompare)},
        {QStringLiteral("equivalentCount"), comparison.equivalentCount},
        {QStringLiteral("files"), toJson(comparison.files)},
    };
}

// Turns a string list into a JSON array of strings. It is used for parentIDs, health names and the
// like.
QJsonArray toJson(const QStringList& strings)
{
    return QJsonArray::fromStringList(strings);
}

QJsonObject toJson(const DiffLine& line)
{
    // diffLineTypeName gives a Latin-1 view, which is turned into a QString here to become a JSON
    // value. The text writer below writes the same name from its bytes.
    QJsonObject object{
        {QStringLiteral("id"), line.id()},
        {QStringLiteral("type"), QString(diffLineTypeName(line.type))},
        {QStringLiteral("content"), line.content()},
    };
    insertOptional(object, QStringLiteral("oldLineNumber"), line.oldLineNumber);
    insertOptional(object, QStringLiteral("newLineNumber"), line.newLineNumber);
    return object;
}

QJsonObject toJson(const HunkData& hunk)
{
    return {
        {QStringLiteral("id"), hunk.id},
        {QStringLiteral("header"), hunk.header},
        {QStringLiteral("oldStart"), hunk.oldStart},
        {QStringLiteral("oldCount"), hunk.oldCount},
        {QStringLiteral("newStart"), hunk.newStart},
        {QStringLiteral("newCount"), hunk.newCount},
        {QStringLiteral("lines"), toJson(hunk.lines)},
    };
}

QJsonObject toJson(const DiffStats& stats)
{
    return {{QStringLiteral("additions"), stats.additions}, {QStringLiteral("deletions"), stats.deletions}};
}

QJsonObject toJson(const DiffResult& diff)
{
    QJsonObject object{
        {QStringLiteral("filePath"), diff.filePath},
        {QStringLiteral("isBinary"), diff.isBinary},
        {QStringLiteral("hunks"), toJson(diff.hunks)},
        {QStringLiteral("stats"), toJson(diff.stats)},
    };
    insertOptional(object, QStringLiteral("oldPath"), diff.oldPath);
    return object;
}

namespace {

// These are declared ahead of appendArray so that its unqualified appendJson call finds both
// overloads by ordinary lookup where the template is defined.
void appendJson(QByteArray& out, const DiffLine& line, const JsonDrain& drain);
void appendJson(QByteArray& out, const HunkData& hunk, const JsonDrain& drain);

// Writes records as a JSON array with commas only between elements. An empty list gives "[]".
template <typename Record>
void appendArray(QByteArray& out, const QList<Record>& records, const JsonDrain& drain)
{
    JsonText::appendRaw(out, "[");
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            JsonText::appendRaw(out, ",");
        appendJson(out, records[i], drain);
    }
    JsonText::appendRaw(out, "]");
}

// In toJson's keys' order, as the functions below.
void appendJson(QByteArray& out, const DiffLine& line, const JsonDrain& drain)
{
    JsonText::ObjectWriter object(out);
    // Most lines are plain ASCII: then git's bytes are the text.
    if (JsonText::isPlainText(line.raw))
        object.plainString(QLatin1StringView("content"), line.raw);
    else
        object.string(QLatin1StringView("content"), line.content());
    // The id is written into a stack buffer of idCapacity bytes. writeId returns how many bytes it
    // used.
    char id[DiffLine::idCapacity];
    object.plainString(QLatin1StringView("id"), QByteArrayView(id, line.writeId(id)));
    // newLineNumber comes before oldLineNumber for key order. Each is omitted when the line has no
    // number on that side.
    if (line.newLineNumber)
        object.integer(QLatin1StringView("newLineNumber"), *line.newLineNumber);
    if (line.oldLineNumber)
        object.integer(QLatin1StringView("oldLineNumber"), *line.oldLineNumber);
    const QLatin1StringView type = diffLineTypeName(line.type);
    object.plainString(QLatin1StringView("type"), QByteArrayView(type.data(), type.size()));
    object.finish();
    // The drain runs after every line, not after each hunk or file. An empty drain is skipped.
    if (drain)
        drain(out);
}

void appendJson(QByteArray& out, const HunkData& hunk, const JsonDrain& drain)
{
    JsonText::ObjectWriter object(out);
    object.string(QLatin1StringView("header"), hunk.header);
    object.string(QLatin1StringView("id"), hunk.id);
    // The lines array is the value of "lines", placed between "id" and "newCount" in key order.
    appendArray(object.member(QLatin1StringView("lines")), hunk.lines, drain);
    object.integer(QLatin1StringView("newCount"), hunk.newCount);
    object.integer(QLatin1StringView("newStart"), hunk.newStart);
    object.integer(QLatin1StringView("oldCount"), hunk.oldCount);
    object.integer(QLatin1StringView("oldStart"), hunk.oldStart);
    object.finish();
}

}  // namespace

void appendJson(QByteArray& out, const DiffResult& diff, const JsonDrain& drain)
{
    JsonText::ObjectWriter object(out);
    object.string(QLatin1StringView("filePath"), diff.filePath);
    // "hunks" comes before "isBinary" in key order. Each line within it calls the drain.
    appendArray(object.member(QLatin1StringView("hunks")), diff.hunks, drain);
    object.boolean(QLatin1StringView("isBinary"), diff.isBinary);
    if (diff.oldPath)
        object.string(QLatin1StringView("oldPath"), *diff.oldPath);
    // "stats" sorts last, so it is written after "oldPath". Its writer is finished before the
    // outer object is finished.
    JsonText::ObjectWriter stats(object.member(QLatin1StringView("stats")));
    stats.integer(QLatin1StringView("additions"), diff.stats.additions);
    stats.integer(QLatin1StringView("deletions"), diff.stats.deletions);
    stats.finish();
    object.finish();
}

QJsonObject toJson(const FileDiff& file)
{
    QJsonObject object{
        {QStringLiteral("path"), file.path},
        {QStringLiteral("status"), fileStatusName(file.status)},
        {QStringLiteral("stats"), toJson(file.stats)},
    };
    // "diff" is present only when the file carries a diff.
    if (file.diff)
        object.insert(QStringLiteral("diff"), toJson(*file.diff));
    return object;
}

QJsonObject toJson(const DiffParser::NameStatus& file)
{
    // The name-status pair holds the path first and the file status second.
    return {{QStringLiteral("path"), file.first}, {QStringLiteral("status"), fileStatusName(file.second)}};
}

QJsonObject toJson(const BranchPullRequest& pullRequest)
{
    QJsonObject object{
        {QStringLiteral("number"), pullRequest.number},
        {QStringLiteral("title"), pullRequest.title},
        {QStringLiteral("headBranch"), pullRequest.headBranch},
        {QStringLiteral("isDraft"), pullRequest.isDraft},
        {QStringLiteral("url"), pullRequest.url},
        {QStringLiteral("baseBranch"), pullRequest.baseBranch},
        {QStringLiteral("isMerged"), pullRequest.isMerged},
        {QStringLiteral("checks"), prChecksStatusName(pullRequest.checks)},
    };
    // "headSHA" is written only when the pull request has one.
    insertOptional(object, QStringLiteral("headSHA"), pullRequest.headSHA);
    return object;
}

QJsonObject toJson(const BranchCIStatus& status)
{
    return QJsonObject{
        {QStringLiteral("branch"), status.branch},
        {QStringLiteral("status"), ciRunStatusName(status.status)},
        {QStringLiteral("headSHA"), status.headSHA},
        {QStringLiteral("workflows"), toJson(status.workflows)},
        {QStringLiteral("url"), status.url},
    };
}

QJsonObject toJson(const StackLayer& layer)
{
    // Health names are sorted so that the JSON does not depend on the order of layer.health.
    QStringList health;
    for (const LayerHealth item : layer.health)
        health.append(layerHealthName(item));
    health.sort();
    QJsonObject object{
        {QStringLiteral("branch"), layer.branch},
        {QStringLiteral("tipSHA"), layer.tipSHA},
        {QStringLiteral("base"), layer.base},
        {QStringLiteral("commits"), toJson(layer.commits)},
        {QStringLiteral("health"), toJson(health)},
        {QStringLiteral("ahead"), layer.ahead},
        {QStringLiteral("behind"), layer.behind},
        {QStringLiteral("hasUpstream"), layer.hasUpstream},
        {QStringLiteral("isHEAD"), layer.isHEAD},
        {QStringLiteral("depth"), layer.depth},
    };
    insertOptional(object, QStringLiteral("parent"), layer.parent);
    insertOptional(object, QStringLiteral("worktreePath"), layer.worktreePath);
    // The nested pull request and merged parent are added only when present. Each uses its own
    // toJson.
    if (layer.pullRequest)
        object.insert(QStringLiteral("pullRequest"), toJson(*layer.pullRequest));
    if (layer.mergedParent)
        object.insert(QStringLiteral("mergedParent"), toJson(*layer.mergedParent));
    return object;
}

QJsonObject toJson(const BranchStack& stack)
{
    return QJsonObject{
        {QStringLiteral("name"), stack.name},
        {QStringLiteral("trunk"), stack.trunk},
        {QStringLiteral("layers"), toJson(stack.layers)},
        {QStringLiteral("trunkAhead"), stack.trunkAhead},
    };
}

QJsonObject toJson(const DuplicateBranch& duplicate)
{
    return QJsonObject{
        {QStringLiteral("branch"), duplicate.branch},
        {QStringLiteral("duplicateOf"), duplicate.duplicateOf},
    };
}

}  // namespace pallix::cli
