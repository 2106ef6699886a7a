/*
 * Turns records into the plain-text tables the command line prints without --json. Most list
 * formatters build one row of cells per record through rowsOf and pass the rows to alignedColumns,
 * which pads each column to its widest cell. Diffs take a byte path instead: appendTable writes
 * the title, each hunk header and each line straight into a QByteArray, a batch at a time. It
 * reserves the most room a batch can need, writes into it, truncates to what was written, then
 * calls the optional drain so the caller can print and empty the buffer. toTable for one diff and
 * for a list of FileDiff both build on appendTable.
 */
#include "RecordTable.h"

#include <QDateTime>

#include "Core/LosslessUtf8.h"

#include <algorithm>
#include <charconv>

namespace pallix::cli {

namespace {

// Numbers shorter than five digits are padded with spaces up to five; longer numbers widen the
// column rather than being cut.
constexpr int lineNumberWidth = 5;

// Right-aligned in its column, as QString::rightJustified gives it; blank
// where the line has no number on that side. Writes at most
// maxLineNumberWidth characters.
constexpr qsizetype maxLineNumberWidth = 11;
// Writes into room the caller has already made and returns the position just past the last
// character written. Examples: 42 gives "   42", no number gives five spaces, and 1234567 gives
// its seven digits with no padding. Eleven characters hold any 32-bit int with its sign.
char* writeLineNumber(char* at, const std::optional<int>& number)
{
    char digits[maxLineNumberWidth];
    // With no number, `end` stays at `digits`, so the loop below writes padding only.
    const char* end = number ? std::to_chars(digits, digits + sizeof digits, *number).ptr : digits;
    for (qsizetype length = end - digits; length < lineNumberWidth; ++length)
        *at++ = ' ';
    return std::copy<const char*>(digits, end, at);
}

// The first seven characters; a shorter string comes back whole.
QString shortSHA(const QString& sha)
{
    return sha.left(7);
}

// Converted to UTC first, so the text does not depend on the machine's time zone; minutes only,
// e.g. "2024-01-15 10:01".
QString shortDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The names whose flag is true, in the given order and joined by single spaces; with none set it
// gives an empty cell.
QString flags(const QList<std::pair<bool, const char*>>& named)
{
    QStringList set;
    for (const auto& [on, name] : named) {
        if (on)
            set.append(QString::fromLatin1(name));
    }
    return set.join(QLatin1Char(' '));
}

// Ahead 2 and behind 0 gives "[ahead 2]"; ahead 2 and behind 3 gives "[ahead 2, behind 3]"; with
// neither count above zero it gives an empty string.
QString track(int ahead, int behind)
{
    QStringList parts;
    if (ahead > 0)
        parts.append(QStringLiteral("ahead %1").arg(ahead));
    if (behind > 0)
        parts.append(QStringLiteral("behind %1").arg(behind));
    return parts.isEmpty() ? QString() : QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// An empty list gives empty text, because alignedColumns then has no rows to write.
template <typename Record, typename Row>
QString rowsOf(const QList<Record>& records, Row&& row)
{
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Record& record : records)
        rows.append(row(record));
    return alignedColumns(rows);
}

}  // namespace

// Two passes. The first finds each column's width over all rows, growing `widths` as longer rows
// appear, since rows may differ in length. The second writes the rows. Example: {"a","bb"} and
// {"ccc","d"} give widths 3 and 2, and the lines "a    bb" and "ccc  d".
QString alignedColumns(const QList<QStringList>& rows)
{
    QList<qsizetype> widths;
    for (const QStringList& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column >= widths.size())
                widths.append(0);
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        // Empty cells at the end get no padding, so lines carry no trailing blanks.
        qsizetype last = row.size() - 1;
        // `last > 0` keeps the first cell even when it is empty. A row with no cells gives `last`
        // == -1 and becomes a bare line break.
        while (last > 0 && row[last].isEmpty())
            --last;
        for (qsizetype column = 0; column <= last; ++column) {
            if (column > 0)
                text += QStringLiteral("  ");
            text += column < last ? row[column].leftJustified(widths[column]) : row[column];
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// Columns: index status, work-tree status, path.
QString toTable(const QList<StatusEntry>& entries)
{
    return rowsOf(entries, [](const StatusEntry& entry) {
        return QStringList{fileStatusName(entry.indexStatus), fileStatusName(entry.workdirStatus), entry.path};
    });
}

QString toTable(const QList<CommitInfo>& commits)
{
    return rowsOf(commits, [](const CommitInfo& commit) {
        return QStringList{shortSHA(commit.id), shortDate(commit.authorDate), commit.authorName, commit.summary};
    });
}

// An aligned block of label and value pairs, a blank line, then the message with each line
// indented four spaces. Empty message lines stay empty, so they carry no trailing blanks.
QString toTable(const CommitInfo& commit)
{
    QList<QStringList> rows{
        {QStringLiteral("commit"), commit.id},
        {QStringLiteral("parents"), commit.parentIDs.join(QLatin1Char(' '))},
        {QStringLiteral("author"), commit.authorName + QStringLiteral(" <") + commit.authorEmail + QLatin1Char('>')},
        {QStringLiteral("date"), shortDate(commit.authorDate)},
        {QStringLiteral("committer"),
         commit.committerName + QStringLiteral(" <") + commit.committerEmail + QLatin1Char('>')},
        {QStringLiteral("signed"), commit.isSigned ? QStringLiteral("yes") : QStringLiteral("no")},
    };
    // The extra line break is the blank line between the header block and the message.
    QString text = alignedColumns(rows) + QLatin1Char('\n');
    for (const QString& line : commit.message().split(QLatin1Char('\n')))
        text += (line.isEmpty() ? QString() : QStringLiteral("    ") + line) + QLatin1Char('\n');
    return text;
}

// "*" marks HEAD. The upstream and tracking cells stay empty when there is nothing to show, and
// alignedColumns then drops them from the end of the line.
QString toTable(const QList<BranchInfo>& branches)
{
    return rowsOf(branches, [](const BranchInfo& branch) {
        return QStringList{branch.isHEAD ? QStringLiteral("*") : QString(), branch.name, shortSHA(branch.targetSHA),
                           branch.upstream.value_or(QString()), track(branch.ahead, branch.behind)};
    });
}

QString toTable(const QList<TagInfo>& tags)
{
    return rowsOf(tags, [](const TagInfo& tag) {
        return QStringList{tag.name, shortSHA(tag.targetSHA),
                           tag.isAnnotated ? QStringLiteral("annotated") : QStringLiteral("lightweight"),
                           tag.message.value_or(QString())};
    });
}

QString toTable(const QList<RemoteInfo>& remotes)
{
    return rowsOf(remotes, [](const RemoteInfo& remote) {
        return QStringList{remote.name, remote.url,
                           remote.pushURL ? QStringLiteral("push: ") + *remote.pushURL : QString()};
    });
}

// Each stash is shown as "stash@{N}" from its id.
QString toTable(const QList<StashEntry>& stashes)
{
    return rowsOf(stashes, [](const StashEntry& stash) {
        return QStringList{QStringLiteral("stash@{%1}").arg(stash.id), shortDate(stash.date), stash.message};
    });
}

QString toTable(const QList<ReflogEntry>& entries)
{
    return rowsOf(entries, [](const ReflogEntry& entry) {
        return QStringList{QStringLiteral("HEAD@{%1}").arg(entry.id), shortSHA(entry.newSHA), entry.message};
    });
}

QString toTable(const QList<WorktreeInfo>& worktrees)
{
    // A worktree with no branch is shown as "(detached)".
    return rowsOf(worktrees, [](const WorktreeInfo& worktree) {
        return QStringList{worktree.path, shortSHA(worktree.headSHA),
                           worktree.branch.value_or(QStringLiteral("(detached)")),
                           flags({{worktree.isMain, "main"}, {worktree.isLocked, "locked"},
                                  {worktree.isPrunable, "prunable"}})};
    });
}

QString toTable(const QList<SubmoduleInfo>& submodules)
{
    return rowsOf(submodules, [](const SubmoduleInfo& submodule) {
        return QStringList{submoduleStateName(submodule.state), shortSHA(submodule.sha.value_or(QString())),
                           submodule.path, submodule.url.value_or(QString())};
    });
}

// A count line, then the "<" rows (only in base) and the ">" rows (only in compare) in one aligned
// table so both share column widths, then the table of the comparison's files.
QString toTable(const BranchComparison& comparison)
{
    QString text = QStringLiteral("%1 only in base, %2 only in compare, %3 equivalent\n")
                       .arg(comparison.onlyInBase.size())
                       .arg(comparison.onlyInCompare.size())
                       .arg(comparison.equivalentCount);
    QList<QStringList> rows;
    for (const CommitInfo& commit : comparison.onlyInBase)
        rows.append({QStringLiteral("<"), shortSHA(commit.id), commit.summary});
    for (const CommitInfo& commit : comparison.onlyInCompare)
        rows.append({QStringLiteral(">"), shortSHA(commit.id), commit.summary});
    text += alignedColumns(rows);
    text += toTable(comparison.files);
    return text;
}

// Each string on its own line; an empty list gives empty text.
QString toTable(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

namespace {

// The most a line of the table takes: two numbers, a marker, spaces, the
// bytes and a newline.
qsizetype tableLineRoom(const DiffLine& line)
{
    // Two numbers of at most maxLineNumberWidth each, plus two spaces, the marker and the newline
    // (4), plus the raw bytes. writeTableLine never writes more than this, so the room appendTable
    // makes before a batch is always enough.
    return 2 * maxLineNumberWidth + 4 + line.raw.size();
}

char* writeTableLine(char* at, const DiffLine& line)
{
    // Layout: old number, space, new number, space, marker ('+' addition, '-' deletion, else a
    // space), the raw bytes, newline.
    at = writeLineNumber(at, line.oldLineNumber);
    *at++ = ' ';
    at = writeLineNumber(at, line.newLineNumber);
    *at++ = ' ';
    *at++ = line.type == DiffLineType::addition ? '+' : line.type == DiffLineType::deletion ? '-' : ' ';
    at = std::copy(line.raw.cbegin(), line.raw.cend(), at);
    *at++ = '\n';
    return at;
}

// Copies bytes as they are, with no text conversion.
void appendBytes(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.data() + start);
}

}  // namespace

// Example title: "src/a.cpp (from src/b.cpp)  +3 -1"; a binary diff gets "  binary" and no counts.
void appendTable(QByteArray& out, const DiffResult& diff, const TableDrain& drain)
{
    QString title = diff.filePath;
    if (diff.oldPath)
        title += QStringLiteral(" (from ") + *diff.oldPath + QLatin1Char(')');
    title += diff.isBinary ? QStringLiteral("  binary\n")
                           : QStringLiteral("  +%1 -%2\n").arg(diff.stats.additions).arg(diff.stats.deletions);
    appendBytes(out, LosslessUtf8::encode(title));
    // A diff may have a hundred thousand lines: they are written as the bytes
    // git printed, a batch at a time into room made once for the batch, with
    // no text made for each.
    constexpr qsizetype batchSize = 64 * 1024;
    for (const HunkData& hunk : diff.hunks) {
        appendBytes(out, hunk.rawHeader);
        appendBytes(out, "\n");
        const QList<DiffLine>& lines = hunk.lines;
        // Lines are added to a batch until its room reaches batchSize, so each batch holds at
        // least one line, even a very long one. With 40 raw bytes per line, each line needs 66
        // bytes of room, so a batch closes after 993 lines (65,538 bytes).
        for (qsizetype first = 0; first < lines.size();) {
            qsizetype room = 0;
            qsizetype end = first;
            while (end < lines.size() && room < batchSize)
                room += tableLineRoom(lines[end++]);
            const qsizetype start = out.size();
            out.resize(start + room);
            char* at = out.data() + start;
            for (; first < end; ++first)
                at = writeTableLine(at, lines[first]);
            // The room was a worst case, so the unused tail is cut off before drain sees the
            // buffer.
            out.truncate(at - out.constData());
            // drain runs after each batch, not each line. Title and hunk-header bytes wait in
            // `out` until the next batch's drain, and a hunk with no lines triggers no drain at
            // all.
            if (drain)
                drain(out);
        }
    }
}

// Without a drain, the whole diff builds up in one buffer.
QByteArray toTable(const DiffResult& diff)
{
    QByteArray text;
    appendTable(text, diff);
    return text;
}

// Each file's line starts with its status name. A file with a diff gets its full diff table after
// it, whose title begins with the path; otherwise only the path follows.
QByteArray toTable(const QList<FileDiff>& files)
{
    QByteArray text;
    for (const FileDiff& file : files) {
        text += LosslessUtf8::encode(fileStatusName(file.status)) + ' ';
        if (file.diff)
            text += toTable(*file.diff);
        else
            text += LosslessUtf8::encode(file.path) + '\n';
    }
    return text;
}

// Status name first, then path, taken from the pair's second and first members.
QString toTable(const QList<DiffParser::NameStatus>& files)
{
    return rowsOf(files, [](const DiffParser::NameStatus& file) {
        return QStringList{fileStatusName(file.second), file.first};
    });
}

// An absent count shows "binary" in its column instead of a signed number.
QString toTable(const QList<ChangedFileStat>& files)
{
    return rowsOf(files, [](const ChangedFileStat& file) {
        const auto count = [](const std::optional<int>& value, QChar sign) {
            return value ? sign + QString::number(*value) : QStringLiteral("binary");
        };
        return QStringList{count(file.additions, QLatin1Char('+')), count(file.deletions, QLatin1Char('-')),
                           file.path};
    });
}

// Example: "+12 -3".
QString toTable(const DiffStats& stats)
{
    return QStringLiteral("+%1 -%2\n").arg(stats.additions).arg(stats.deletions);
}

}  // namespace pallix::cli
