/*
 * Builds git argument vectors for diffs, file lists, line counts, trees and stored file contents,
 * and parses the matching output. Full diffs are parsed by a DiffWalk that hands each parsed file
 * to a callback: parseFile keeps the first file through FirstFileOfWalk, parseFiles keeps every
 * file, and parseFileDiffs also joins a deletion followed by an addition of the same path into one
 * type change. The line-based parsers walk git's bytes with ByteSplitter and decode only the
 * fields they keep.
 */
#include "Parsers/DiffParser.h"

#include "Parsers/ByteSplitter.h"
#include "Parsers/DiffWalk.h"
#include "Parsers/FileListParser.h"
#include "Parsers/NumstatParser.h"
#include "Parsers/QuotedPath.h"

namespace pallix::DiffParser {

// ---------------------------------------------------------------------------
// Argument vectors

// The user's configuration may colour diffs, hand them to an external tool,
// run a file's bytes through a text conversion first or change the a/ b/
// prefixes the parser reads names by; these options put every diff we parse
// back into git's plain format, whose lines are the file's own bytes and can
// be written back as a patch.
QStringList plainDiffOptions()
{
    // Every builder whose output holds diff lines appends these; filesInCommitArguments and
    // shortstatArguments print no lines and pick their own options.
    return {QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
            QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/")};
}

QStringList workingCopyArguments(const QString& path, bool staged, bool ignoreWhitespace, bool untracked)
{
    QStringList arguments{QStringLiteral("diff")};
    if (staged)
        arguments.append(QStringLiteral("--cached"));
    // -U3 is explicit, so a diff.context setting cannot change how much context the parser sees.
    arguments.append(QStringLiteral("-U3"));
    if (ignoreWhitespace)
        arguments.append(QStringLiteral("-w"));
    arguments.append(plainDiffOptions());
    // Only an untracked file on the unstaged side is compared with /dev/null; a staged request for
    // it falls through to the ordinary "--cached -- path" form.
    if (untracked && !staged)
        arguments.append({QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("/dev/null"), path});
    else
        arguments.append({QStringLiteral("--"), path});
    return arguments;
}

QStringList commitArguments(const QString& sha)
{
    // "--format=" prints no commit header, so the output starts at the first "diff --git " line.
    return QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("-M"),
                       QStringLiteral("--diff-merges=first-parent")}
           + plainDiffOptions() + QStringList{sha};
}

QStringList commitFileArguments(const QString& sha, const QString& path)
{
    // The extra options follow the revision but still come before "--", where git reads them as
    // options.
    return commitArguments(sha) + QStringList{QStringLiteral("-U3"), QStringLiteral("--"), path};
}

namespace {

// One path of a diff between the revisions git reads from `revisions`.
QStringList onePathArguments(const QStringList& revisions, const QString& path)
{
    return QStringList{QStringLiteral("diff"), QStringLiteral("-M")} + plainDiffOptions() + revisions
           + QStringList{QStringLiteral("-U3"), QStringLiteral("--"), path};
}

}  // namespace

QStringList revisionsArguments(const QString& from, const QString& to, const QString& path)
{
    return onePathArguments({from, to}, path);
}

QStringList sinceMergeBaseArguments(const QString& base, const QString& compared, const QString& path)
{
    // git reads "base...compared" as a diff from the merge base of the two to `compared`.
    return onePathArguments({base + QStringLiteral("...") + compared}, path);
}

QStringList filesInCommitArguments(const QString& sha)
{
    return {QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--name-status"), QStringLiteral("-M"),
            QStringLiteral("--diff-merges=first-parent"), QStringLiteral("--no-color"), sha};
}

QStringList stashArguments(int index)
{
    // %1 is replaced by the index, so index 2 names stash@{2}.
    return QStringList{QStringLiteral("stash"), QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("-U3"),
                       QStringLiteral("--include-untracked")}
           + plainDiffOptions() + QStringList{QStringLiteral("stash@{%1}").arg(index)};
}

QStringList patchArguments(const QStringList& paths, bool staged)
{
    // Renames found as git finds them by default, whatever diff.renames says
    // (which also steers merges, so it is not overridden for everything).
    QStringList arguments =
        QStringList{QStringLiteral("diff"), QStringLiteral("--binary"), QStringLiteral("-M")} + plainDiffOptions();
    if (staged)
        arguments.append(QStringLiteral("--cached"));
    arguments.append(QStringLiteral("--"));
    return arguments + paths;
}

QStringList untrackedPathsArguments(const QStringList& paths)
{
    // The paths after "--" limit the untracked listing to those paths.
    return FileListParser::untrackedArguments() + QStringList{QStringLiteral("--")} + paths;
}

QStringList untrackedPatchArguments(const QString& path)
{
    return QStringList{QStringLiteral("diff"), QStringLiteral("--binary")} + plainDiffOptions()
           + QStringList{QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("/dev/null"), path};
}

QStringList numstatArguments(const QString& range)
{
    return NumstatParser::arguments(range);
}

QStringList shortstatArguments(const QString& range)
{
    // The trailing "--" makes git read `range` as a revision even if a file has the same name.
    return {QStringLiteral("diff"), QStringLiteral("--shortstat"), QStringLiteral("-M"), QStringLiteral("--no-textconv"),
            QStringLiteral("--no-ext-diff"), range, QStringLiteral("--")};
}

QStringList treeArguments(const QString& sha)
{
    // --full-tree lists paths from the repository root, whatever the working directory.
    return {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
            QStringLiteral("--full-tree"), sha};
}

QStringList showArguments(const FileRevision& revision, const QString& path)
{
    switch (revision.kind) {
    case FileRevision::Kind::conflictStage:
        // Stage 2 of "src/a.c" gives ":2:src/a.c", the version at that conflict stage.
        return {QStringLiteral("show"), QStringLiteral(":%1:").arg(revision.stage) + path};
    case FileRevision::Kind::commit:
        return {QStringLiteral("show"), revision.sha + QLatin1Char(':') + path};
    case FileRevision::Kind::index:
    case FileRevision::Kind::workingTree:
        break;
    }
    // Index and working-tree requests both end here and read the index version, ":path".
    return {QStringLiteral("show"), QLatin1Char(':') + path};
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// A run of decimal digits at `position`, at most nine of them; moves past it.
bool readNumber(QByteArrayView text, qsizetype& position, int& value)
{
    const qsizetype start = position;
    value = 0;
    // Nine digits at most keep value * 10 within int: 999999999 is the largest that can be read.
    while (position < text.size() && position - start < 9 && text[position] >= '0' && text[position] <= '9')
        value = value * 10 + (text[position++] - '0');
    // Fails when no digit was read or a tenth digit follows, so "1234567890" is rejected instead
    // of being cut short.
    return position > start && (position >= text.size() || text[position] < '0' || text[position] > '9');
}

bool consume(QByteArrayView text, qsizetype& position, QByteArrayView expected)
{
    // At the end of the text the slice is empty, so any non-empty expected text fails without
    // reading past the end.
    if (!text.sliced(position).startsWith(expected))
        return false;
    position += expected.size();
    return true;
}

}  // namespace

std::optional<HunkHeader> parseHunkHeader(QByteArrayView line)
{
    HunkHeader header;
    qsizetype position = 0;
    // "@@ -12,5 +12,7 @@ f()" gives 12, 5, 12, 7; "@@ -1 +1 @@" gives 1, 1, 1, 1 through the
    // defaults below.
    if (!consume(line, position, "@@ -") || !readNumber(line, position, header.oldStart))
        return std::nullopt;
    header.oldCount = 1;
    // With no comma the count stays 1; a comma must be followed by a valid number.
    if (consume(line, position, ",") && !readNumber(line, position, header.oldCount))
        return std::nullopt;
    if (!consume(line, position, " +") || !readNumber(line, position, header.newStart))
        return std::nullopt;
    header.newCount = 1;
    if (consume(line, position, ",") && !readNumber(line, position, header.newCount))
        return std::nullopt;
    // Anything after " @@", such as the function context, is ignored.
    if (!consume(line, position, " @@"))
        return std::nullopt;
    return header;
}

std::optional<DiffResult> parseFile(const QByteArray& text)
{
    // The first file, and the second half of a type change when one follows.
    FirstFileOfWalk first;
    DiffWalk walk(true, [&first](ParsedFile&& file) { return first.take(std::move(file)); });
    walk.feed(text);
    walk.finish();
    return std::move(first).result();
}

QList<DiffResult> parseFiles(const QByteArray& text)
{
    QList<DiffResult> files;
    // Returning true for every file keeps the walk going to the end of the text.
    DiffWalk walk(false, [&files](ParsedFile&& file) {
        files.append(std::move(file.result));
        return true;
    });
    walk.feed(text);
    walk.finish();
    return files;
}

QList<FileDiff> parseFileDiffs(const QByteArray& text)
{
    QList<FileDiff> files;
    bool previousWasDeletion = false;
    DiffWalk walk(false, [&](ParsedFile&& file) {
        const FileStatus status = file.status();
        // files.last() exists here because previousWasDeletion is only set after an append. A
        // deleted "run.sh" followed by an added "run.sh" becomes one typeChange entry.
        if (status == FileStatus::added && previousWasDeletion && files.last().path == file.result.filePath) {
            FileDiff& changed = files.last();
            changed.status = FileStatus::typeChange;
            joinTypeChange(*changed.diff, std::move(file.result));
            // The joined diff holds both sides' hunks, so its stats replace the deletion's.
            changed.stats = changed.diff->stats;
            previousWasDeletion = false;
            return true;
        }
        // Any file not joined resets the flag, so only an immediately preceding deletion can pair.
        previousWasDeletion = status == FileStatus::deleted;
        // Path and stats are copied before the result is moved into the new entry.
        const QString path = file.result.filePath;
        const DiffStats stats = file.result.stats;
        files.append(FileDiff{path, status, std::move(file.result), stats});
        return true;
    });
    walk.feed(text);
    walk.finish();
    return files;
}

QList<NameStatus> parseNameStatus(const QByteArray& text)
{
    QList<NameStatus> entries;
    ByteSplitter lines(text, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        // "R100\told\tnew": the last field is the path the file has now.
        const qsizetype lastTab = line.lastIndexOf('\t');
        // Skips lines with no tab, an empty status (tab first) or an empty path after the last
        // tab.
        if (lastTab <= 0 || lastTab + 1 >= line.size())
            continue;
        FileStatus status = FileStatus::modified;
        // Only the letter counts, so "R100" is renamed; 'M' and unknown letters stay modified.
        switch (line.front()) {
        case 'A': status = FileStatus::added; break;
        case 'D': status = FileStatus::deleted; break;
        case 'R': status = FileStatus::renamed; break;
        case 'C': status = FileStatus::copied; break;
        case 'T': status = FileStatus::typeChange; break;
        default: break;
        }
        // The output is not NUL-separated, so git may C-quote the path.
        entries.append({QuotedPath::decode(line.sliced(lastTab + 1)), status});
    }
    return entries;
}

QList<ChangedFileStat> parseNumstat(const QByteArray& text)
{
    return NumstatParser::parse(text);
}

DiffStats parseShortstat(const QByteArray& text)
{
    DiffStats stats;
    // " 3 files changed, 10 insertions(+), 1 deletion(-)" gives 10 additions and 1 deletion; the
    // "files changed" part matches neither word.
    ByteSplitter parts(QByteArrayView(text).trimmed(), ',');
    QByteArrayView part;
    while (parts.next(part)) {
        part = part.trimmed();
        const qsizetype space = part.indexOf(' ');
        if (space < 0)
            continue;
        const std::optional<int> count = decimal(part.first(space));
        const QByteArrayView word = part.sliced(space + 1);
        if (!count)
            continue;
        // startsWith covers both "insertion" and "insertions".
        if (word.startsWith("insertion"))
            stats.additions = *count;
        else if (word.startsWith("deletion"))
            stats.deletions = *count;
    }
    return stats;
}

QStringList parseTree(const QByteArray& text)
{
    QStringList paths;
    ByteSplitter lines(text, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        // Skips empty lines, including the empty piece after the final newline.
        if (!line.isEmpty())
            paths.append(QuotedPath::decode(line));
    }
    return paths;
}

}  // namespace pallix::DiffParser
