#include "Parsers/PatchBuilder.h"

#include "Parsers/QuotedPath.h"

#include <algorithm>

namespace pallix::PatchBuilder {

namespace {

constexpr QByteArrayView noNewlineMarker = "\\ No newline at end of file\n";

char marker(DiffLineType type)
{
    switch (type) {
    case DiffLineType::addition: return '+';
    case DiffLineType::deletion: return '-';
    case DiffLineType::context: break;
    }
    return ' ';
}

void appendLine(QByteArray& patch, DiffLineType type, const DiffLine& line, bool noNewline)
{
    patch += marker(type);
    patch += line.raw;
    patch += '\n';
    if (noNewline)
        patch += noNewlineMarker;
}

void appendHunk(QByteArray& patch, const HunkData& hunk)
{
    patch += hunk.rawHeader.isEmpty() ? hunk.header.toUtf8() : hunk.rawHeader;
    patch += '\n';
    for (const DiffLine& line : hunk.lines)
        appendLine(patch, line.type, line, line.noNewlineAtEnd);
}

// A name on a "---" or "+++" line: git puts a tab after a plain name that
// holds a space, so that patch(1) finds where it ends.
QByteArray fileLineName(const QByteArray& name)
{
    return name.startsWith('"') || !name.contains(' ') ? name : name + '\t';
}

// For a diff not parsed from git: a change to the content of its file.
QByteArray plainHeader(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    const QByteArray a = QuotedPath::encode(QByteArray("a/" + bytes));
    const QByteArray b = QuotedPath::encode(QByteArray("b/" + bytes));
    return "diff --git " + a + ' ' + b + "\n--- " + fileLineName(a) + "\n+++ " + fileLineName(b) + '\n';
}

QList<DiffSection> sectionsOf(const DiffResult& diff)
{
    if (!diff.sections.isEmpty())
        return diff.sections;
    return {DiffSection{plainHeader(diff.filePath), {}, 0}};
}

// The hunks of sections[index], as indexes into `diff.hunks`.
std::pair<qsizetype, qsizetype> hunkRange(const DiffResult& diff, const QList<DiffSection>& sections,
                                          qsizetype index)
{
    const qsizetype count = diff.hunks.size();
    const qsizetype begin = std::clamp<qsizetype>(sections[index].firstHunk, 0, count);
    const qsizetype end = index + 1 < sections.size() ? std::clamp<qsizetype>(sections[index + 1].firstHunk, begin, count)
                                                      : count;
    return {begin, end};
}

const DiffSection& sectionOfHunk(const QList<DiffSection>& sections, qsizetype hunkIndex)
{
    qsizetype found = 0;
    for (qsizetype i = 1; i < sections.size(); ++i) {
        if (sections[i].firstHunk <= hunkIndex)
            found = i;
    }
    return sections[found];
}

QList<QByteArrayView> linesOf(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        lines.append(end < 0 ? text : text.first(end));
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
    return lines;
}

bool hasLineStarting(const QList<QByteArrayView>& lines, QByteArrayView start)
{
    return std::any_of(lines.begin(), lines.end(), [&](QByteArrayView line) { return line.startsWith(start); });
}

// The name field of the first line that starts with `start` ("--- ", "+++ ").
QByteArrayView nameField(const QList<QByteArrayView>& lines, QByteArrayView start)
{
    for (const QByteArrayView line : lines) {
        if (line.startsWith(start))
            return line.sliced(start.size());
    }
    return {};
}

// A "---" or "+++" name with git's prefix changed from `from` to `to`
// ("b/x" to "a/x", quoted or not); the field as it stands otherwise.
QByteArray withPrefix(QByteArrayView field, char from, char to)
{
    QByteArray name = field.toByteArray();
    const qsizetype at = name.startsWith('"') ? 1 : 0;
    if (name.size() > at + 1 && name[at] == from && name[at + 1] == '/')
        name[at] = to;
    return name;
}

// The file's header for a patch of some of its lines: without a change of
// mode, which belongs to no hunk. With `keepsFile` a creation or deletion
// becomes a change to a file that is there on both sides: its mode and index
// lines go, and /dev/null gives way to the file's name from the other side.
QByteArray partHeader(QByteArrayView header, bool keepsFile)
{
    const QList<QByteArrayView> lines = linesOf(header);
    QByteArray part;
    for (const QByteArrayView line : lines) {
        if (line.startsWith("old mode ") || line.startsWith("new mode "))
            continue;
        if (keepsFile
            && (line.startsWith("new file mode ") || line.startsWith("deleted file mode ") || line.startsWith("index ")))
            continue;
        if (keepsFile && line == "--- /dev/null")
            part += "--- " + withPrefix(nameField(lines, "+++ "), 'b', 'a');
        else if (keepsFile && line == "+++ /dev/null")
            part += "+++ " + withPrefix(nameField(lines, "--- "), 'a', 'b');
        else
            part += line;
        part += '\n';
    }
    return part;
}

// One line as a patch of chosen lines writes it.
struct WrittenLine {
    DiffLineType type;
    const DiffLine* line;
    bool noNewline;
};

QList<WrittenLine> chosenLines(const HunkData& hunk, const QSet<QString>& lineIds, Direction direction)
{
    // The changes not chosen that the target does not hold.
    const DiffLineType leftOut = direction == Direction::forward ? DiffLineType::addition : DiffLineType::deletion;
    QList<WrittenLine> written;
    written.reserve(hunk.lines.size() + 1);
    for (const DiffLine& line : hunk.lines) {
        if (line.type == DiffLineType::context || lineIds.contains(line.id()))
            written.append({line.type, &line, line.noNewlineAtEnd});
        else if (line.type != leftOut)
            written.append({DiffLineType::context, &line, line.noNewlineAtEnd});
    }
    return written;
}

// A change without a newline is the last line of its side. Made context, it
// would be the last of both, yet lines of the other side may follow it (an
// addition after a final line that had no newline, say): then its change of
// newline stays, the line going out without a newline and coming in with one
// (or the other way round).
QList<WrittenLine> keepNewlineChanges(const QList<WrittenLine>& written)
{
    QList<WrittenLine> kept;
    kept.reserve(written.size() + 1);
    for (qsizetype i = 0; i < written.size(); ++i) {
        const WrittenLine& line = written[i];
        if (line.type == DiffLineType::context && line.noNewline && line.line->type != DiffLineType::context
            && i + 1 < written.size()) {
            const bool endsOldSide = line.line->type == DiffLineType::deletion;
            kept.append({DiffLineType::deletion, line.line, endsOldSide});
            kept.append({DiffLineType::addition, line.line, !endsOldSide});
        } else {
            kept.append(line);
        }
    }
    return kept;
}

// Where a side's lines start once its count changed: an empty range starts
// at the line before it.
int recountedStart(int start, int count, int newCount)
{
    if (newCount == 0 && count > 0)
        return start - 1;
    if (newCount > 0 && count == 0)
        return start + 1;
    return start;
}

}  // namespace

std::optional<QByteArray> filePatch(const DiffResult& diff)
{
    // Made by hand, with no hunks: not even a header to go by.
    if (diff.sections.isEmpty() && diff.hunks.isEmpty())
        return std::nullopt;
    const QList<DiffSection> sections = sectionsOf(diff);
    QByteArray patch;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const DiffSection& section = sections[i];
        const auto [begin, end] = hunkRange(diff, sections, i);
        if (diff.isBinary && section.binaryPatch.isEmpty() && begin == end)
            return std::nullopt;
        patch += section.header;
        if (!patch.endsWith('\n'))
            patch += '\n';
        patch += section.binaryPatch;
        for (qsizetype hunk = begin; hunk < end; ++hunk)
            appendHunk(patch, diff.hunks[hunk]);
    }
    return patch;
}

std::optional<QByteArray> hunkPatch(const DiffResult& diff, qsizetype hunkIndex)
{
    if (hunkIndex < 0 || hunkIndex >= diff.hunks.size())
        return std::nullopt;
    QByteArray patch = partHeader(sectionOfHunk(sectionsOf(diff), hunkIndex).header, false);
    appendHunk(patch, diff.hunks[hunkIndex]);
    return patch;
}

std::optional<QByteArray> linesPatch(const DiffResult& diff, qsizetype hunkIndex, const QSet<QString>& lineIds,
                                     Direction direction)
{
    if (hunkIndex < 0 || hunkIndex >= diff.hunks.size())
        return std::nullopt;
    const HunkData& hunk = diff.hunks[hunkIndex];
    if (std::none_of(hunk.lines.begin(), hunk.lines.end(), [&](const DiffLine& line) {
            return line.type != DiffLineType::context && lineIds.contains(line.id());
        }))
        return std::nullopt;

    const QList<WrittenLine> written = keepNewlineChanges(chosenLines(hunk, lineIds, direction));
    int oldCount = 0;
    int newCount = 0;
    for (const WrittenLine& line : written) {
        oldCount += line.type != DiffLineType::addition ? 1 : 0;
        newCount += line.type != DiffLineType::deletion ? 1 : 0;
    }

    const QByteArray header = sectionOfHunk(sectionsOf(diff), hunkIndex).header;
    const QList<QByteArrayView> headerLines = linesOf(header);
    const bool keepsFile = (hasLineStarting(headerLines, "new file mode ") && oldCount > 0)
                           || (hasLineStarting(headerLines, "deleted file mode ") && newCount > 0);
    QByteArray patch = partHeader(header, keepsFile);
    patch += "@@ -" + QByteArray::number(recountedStart(hunk.oldStart, hunk.oldCount, oldCount)) + ','
             + QByteArray::number(oldCount) + " +"
             + QByteArray::number(recountedStart(hunk.newStart, hunk.newCount, newCount)) + ','
             + QByteArray::number(newCount) + " @@\n";
    for (const WrittenLine& line : written)
        appendLine(patch, line.type, *line.line, line.noNewline);
    return patch;
}

QStringList applyArguments(bool toIndex, Direction direction)
{
    QStringList arguments{QStringLiteral("apply")};
    if (toIndex)
        arguments.append(QStringLiteral("--cached"));
    if (direction == Direction::reverse)
        arguments.append(QStringLiteral("--reverse"));
    arguments.append({QStringLiteral("--whitespace=nowarn"), QStringLiteral("-")});
    return arguments;
}

}  // namespace pallix::PatchBuilder
