// Walking git's diff output: lines, headers, hunks, and the shared storage
// the records are cut from.
#include "Parsers/DiffWalk.h"

#include "Core/LosslessUtf8.h"
#include "Parsers/DiffParser.h"
#include "Parsers/QuotedPath.h"

#include <algorithm>
#include <charconv>

namespace pallix::DiffParser {

namespace {


// The lines of a text without their "\n". A text that ends with a newline
// has no empty line after it.
class LineReader {
public:
    explicit LineReader(QByteArrayView text) : m_text(text) {}

    bool next(QByteArrayView& line)
    {
        if (m_position >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_position);
        if (end < 0)
            end = m_text.size();
        line = m_text.sliced(m_position, end - m_position);
        m_position = end + 1;
        return true;
    }

    // Where the line just read ends, its newline included.
    qsizetype lineEnd() const { return std::min(m_position, m_text.size()); }

private:
    QByteArrayView m_text;
    qsizetype m_position = 0;
};

// Hands out pieces of the text being parsed as byte arrays that share its
// storage instead of one allocation each: a large diff has hundreds of
// thousands of lines. A piece keeps the whole text alive and is not followed by a NUL.
// References to the text's block are taken in batches, so that a parse of
// many lines costs a handful of atomic operations rather than one a line;
// what is left of the last batch is given back at the end. Text that owns no
// block (raw data, a literal: no capacity) is copied once.
class ByteSlices {
public:
    explicit ByteSlices(const QByteArray& text)
        : m_text(text.capacity() > 0 ? text : QByteArray(text.constData(), text.size()))
    {
    }
    ByteSlices(const ByteSlices&) = delete;
    ByteSlices& operator=(const ByteSlices&) = delete;
    ~ByteSlices()
    {
        if (m_unused > 0)
            m_text.data_ptr().d_ptr()->ref_.fetchAndSubRelaxed(m_unused);
    }

    QByteArrayView text() const { return m_text; }

    // `piece` must lie within text().
    QByteArray slice(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return QByteArray();
        auto* const block = m_text.data_ptr().d_ptr();
        if (m_unused == 0) {
            block->ref_.fetchAndAddRelaxed(batch);
            m_unused = batch;
        }
        --m_unused;
        return QByteArray(QByteArray::DataPointer(block, const_cast<char*>(piece.data()), piece.size()));
    }

private:
    static constexpr int batch = 4096;

    QByteArray m_text;
    int m_unused = 0;
};

// Room for a hunk's lines from its header's counts: a line is context (in
// both counts), deleted or added, and git's hunks carry three lines of context
// on each side. Counts from a broken header can be anything, hence the cap.
qsizetype expectedLineCount(const HunkHeader& header)
{
    constexpr int largest = 1 << 16;
    const int upper = header.oldCount + header.newCount;
    const int likely = std::max({header.oldCount, header.newCount, upper - 6});
    return std::min(likely, largest);
}

// A path from a header line: C-quoted or plain, with git's "a/" or "b/" in
// front when `prefix` is given. A plain name that contains a space ends in a
// tab on the "---" and "+++" lines (so that patch(1) finds its end); a real
// tab would have made git quote the name, so a trailing one is dropped.
std::optional<QString> headerPath(QByteArrayView field, QByteArrayView prefix = {})
{
    QByteArray bytes;
    if (field.startsWith('"')) {
        const std::optional<QuotedPath::Unquoted> unquoted = QuotedPath::unquotePrefix(field);
        if (!unquoted)
            return std::nullopt;
        bytes = unquoted->bytes;
    } else {
        if (field.endsWith('\t'))
            field.chop(1);
        bytes = field.toByteArray();
    }
    if (!bytes.startsWith(prefix))
        return std::nullopt;
    return LosslessUtf8::decode(QByteArrayView(bytes).sliced(prefix.size()));
}

// The path named by "diff --git <a-side> <b-side>". When the two sides are
// the same (every change but a rename or copy) the name is found exactly,
// even when it holds " b/". Otherwise the b side when it is quoted (a plain
// name holds no '"', so the quote marks where it starts), else the a side up
// to the first " b/"; the "rename to", "copy to" and "+++" lines settle it.
QString gitLinePath(QByteArrayView sides)
{
    if (sides.startsWith('"')) {
        const std::optional<QuotedPath::Unquoted> a = QuotedPath::unquotePrefix(sides);
        if (!a)
            return {};
        const QByteArrayView rest = sides.sliced(a->length);
        if (rest.startsWith(' ')) {
            if (const std::optional<QString> b = headerPath(rest.sliced(1), "b/"))
                return *b;
        }
        return headerPath(sides.first(a->length), "a/").value_or(QString());
    }
    if (const qsizetype quotedB = sides.indexOf(" \""); quotedB >= 0) {
        if (const std::optional<QString> b = headerPath(sides.sliced(quotedB + 1), "b/"))
            return *b;
    }
    if (!sides.startsWith("a/"))
        return {};
    const qsizetype size = sides.size();
    if (size >= 5 && (size - 5) % 2 == 0) {
        const qsizetype length = (size - 5) / 2;
        if (sides.sliced(2 + length, 3) == " b/" && sides.sliced(2, length) == sides.sliced(5 + length))
            return LosslessUtf8::decode(sides.sliced(2, length));
    }
    const qsizetype bSide = sides.indexOf(" b/");
    return LosslessUtf8::decode(bSide < 0 ? sides.sliced(2) : sides.sliced(2, bSide - 2));
}

std::optional<uint> octalMode(QByteArrayView text)
{
    uint mode = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return mode;
}

// Reads one line of a file's header into `file`; false when it is not one
// of the lines git writes there.
bool readHeaderLine(ParsedFile& file, QByteArrayView line)
{
    DiffResult& result = file.result;
    if (line.startsWith("rename from ")) {
        result.oldPath = headerPath(line.sliced(12));
        file.isRenamed = true;
    } else if (line.startsWith("rename to ")) {
        if (const std::optional<QString> path = headerPath(line.sliced(10)))
            result.filePath = *path;
    } else if (line.startsWith("copy from ")) {
        result.oldPath = headerPath(line.sliced(10));
        file.isCopied = true;
    } else if (line.startsWith("copy to ")) {
        if (const std::optional<QString> path = headerPath(line.sliced(8)))
            result.filePath = *path;
    } else if (line.startsWith("+++ ")) {
        if (const std::optional<QString> path = headerPath(line.sliced(4), "b/"))
            result.filePath = *path;
    } else if (line.startsWith("new file mode ")) {
        file.isNew = true;
        file.newMode = octalMode(line.sliced(14));
    } else if (line.startsWith("deleted file mode ")) {
        file.isDeleted = true;
        file.oldMode = octalMode(line.sliced(18));
    } else if (line.startsWith("old mode ")) {
        file.oldMode = octalMode(line.sliced(9));
    } else if (line.startsWith("new mode ")) {
        file.newMode = octalMode(line.sliced(9));
    } else if (!line.startsWith("--- ") && !line.startsWith("index ") && !line.startsWith("similarity index ")
               && !line.startsWith("dissimilarity index ")) {
        return false;
    }
    return true;
}

// Where a file's section of the text lies, as offsets: its header runs from
// the "diff --git" line through the last header line before anything else;
// its binary patch from "GIT binary patch" through the blank line that ends
// the second block of data (git writes the change and its reverse).
struct SectionBounds {
    qsizetype headerStart = 0;
    qsizetype headerEnd = 0;
    bool headerOpen = false;
    qsizetype binaryStart = -1;
    qsizetype binaryEnd = -1;
    int binaryBlocks = 0;
};

// Hunks moved from one file's diff into another's take their place after the
// hunks already there; their ids follow.
void appendHunks(DiffResult& into, QList<HunkData> hunks)
{
    for (HunkData& hunk : hunks) {
        const int hunkIndex = int(into.hunks.size());
        hunk.id = QString::number(hunkIndex);
        for (DiffLine& line : hunk.lines)
            line.hunkIndex = hunkIndex;
        into.hunks.append(std::move(hunk));
    }
}

}  // namespace

FileStatus ParsedFile::status() const
{
    if (isNew)
        return FileStatus::added;
    if (isDeleted)
        return FileStatus::deleted;
    if (isRenamed)
        return FileStatus::renamed;
    if (isCopied)
        return FileStatus::copied;
    if (oldMode && newMode && (*oldMode & fileTypeBits) != (*newMode & fileTypeBits))
        return FileStatus::typeChange;
    return FileStatus::modified;
}

struct DiffWalk::State {
    enum class Section { header, hunk, droppedHunk, binaryPatch, done };

    State(bool firstFileOnly, Emit emit) : firstFileOnly(firstFileOnly), emit(std::move(emit)) {}

    void feed(const QByteArray& input);
    // The open file's header and binary patch, as bytes of the piece being read.
    void recordSection(ByteSlices& bytes, QByteArrayView text);
    // Hands the open file on; false when the walk ends there.
    bool emitFile(ByteSlices& bytes, QByteArrayView text);

    const bool firstFileOnly;
    const Emit emit;
    bool stopped = false;
    std::optional<ParsedFile> file;
    // A piece never ends inside a header or binary patch (pieceEnd()), so the
    // open file's are complete once the piece that holds them is read.
    bool sectionRecorded = false;
    Section section = Section::header;
    SectionBounds bounds;  // offsets in the piece being read
    HunkData* hunk = nullptr;
    DiffLine* previousLine = nullptr;  // the hunk line just read, which a "\ No newline" line marks
    int oldLine = 0;
    int newLine = 0;
    int oldLeft = 0;  // lines the hunk's header still has room for, each side
    int newLeft = 0;
};

void DiffWalk::State::recordSection(ByteSlices& bytes, QByteArrayView text)
{
    DiffSection& recorded = file->result.sections.emplaceBack();
    recorded.header = bytes.slice(text.sliced(bounds.headerStart, bounds.headerEnd - bounds.headerStart));
    if (bounds.binaryStart >= 0)
        recorded.binaryPatch = bytes.slice(text.sliced(bounds.binaryStart, bounds.binaryEnd - bounds.binaryStart));
    sectionRecorded = true;
}

bool DiffWalk::State::emitFile(ByteSlices& bytes, QByteArrayView text)
{
    if (!sectionRecorded)
        recordSection(bytes, text);
    const bool goesOn = emit(std::move(*file));
    file.reset();
    stopped = !goesOn;
    return goesOn;
}

void DiffWalk::State::feed(const QByteArray& input)
{
    if (stopped)
        return;
    ByteSlices bytes(input);
    const QByteArrayView text = bytes.text();
    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        // Most lines are hunk lines: their first byte rules out both boundaries.
        const char first = line.isEmpty() ? '\0' : line.front();
        if (first == 'd' && line.startsWith("diff --git ")) {
            if (file && !emitFile(bytes, text))
                return;
            file.emplace();
            sectionRecorded = false;
            file->result.filePath = gitLinePath(line.sliced(11));
            section = Section::header;
            bounds = SectionBounds{line.data() - text.data(), reader.lineEnd(), true};
            hunk = nullptr;
            previousLine = nullptr;
            continue;
        }
        if (!file) {
            if (firstFileOnly) {
                stopped = true;
                return;
            }
            continue;
        }
        DiffResult& result = file->result;

        if (first == '@' && line.startsWith("@@ ")) {
            bounds.headerOpen = false;
            previousLine = nullptr;
            const std::optional<HunkHeader> numbers = parseHunkHeader(line);
            if (!numbers) {
                section = Section::droppedHunk;
                continue;
            }
            const int hunkIndex = int(result.hunks.size());
            hunk = &result.hunks.emplaceBack();
            hunk->id = QString::number(hunkIndex);
            hunk->header = QString::fromUtf8(line);
            hunk->rawHeader = bytes.slice(line);
            hunk->oldStart = numbers->oldStart;
            hunk->oldCount = numbers->oldCount;
            hunk->newStart = numbers->newStart;
            hunk->newCount = numbers->newCount;
            hunk->lines.reserve(expectedLineCount(*numbers));
            oldLine = numbers->oldStart;
            oldLeft = numbers->oldCount;
            newLeft = numbers->newCount;
            newLine = numbers->newStart;
            section = Section::hunk;
            continue;
        }

        if (section == Section::hunk) {
            // "\ No newline at end of file" marks the line before it; it is no line
            // itself. A hunk takes no more lines than its header counts: what
            // follows a complete hunk (the blank line between commits in a
            // log, say) is not part of it.
            if (first == '\\') {
                if (previousLine)
                    previousLine->noNewlineAtEnd = true;
                previousLine = nullptr;
                continue;
            }
            const char marker = line.isEmpty() ? ' ' : first;
            const bool fits = marker == '+'   ? newLeft > 0
                              : marker == '-' ? oldLeft > 0
                              : marker == ' ' ? oldLeft > 0 && newLeft > 0
                                              : false;
            previousLine = nullptr;
            if (!fits)
                continue;
            DiffLine& diffLine = hunk->lines.emplaceBack();
            diffLine.hunkIndex = int(result.hunks.size() - 1);
            diffLine.index = int(hunk->lines.size() - 1);
            if (marker == '+') {
                diffLine.type = DiffLineType::addition;
                diffLine.newLineNumber = newLine++;
                --newLeft;
                ++result.stats.additions;
            } else if (marker == '-') {
                diffLine.type = DiffLineType::deletion;
                diffLine.oldLineNumber = oldLine++;
                --oldLeft;
                ++result.stats.deletions;
            } else {
                diffLine.oldLineNumber = oldLine++;
                diffLine.newLineNumber = newLine++;
                --oldLeft;
                --newLeft;
            }
            diffLine.raw = bytes.slice(line.isEmpty() ? line : line.sliced(1));
            previousLine = &diffLine;
            continue;
        }
        if (section == Section::droppedHunk || section == Section::done)
            continue;
        if (section == Section::binaryPatch) {
            bounds.binaryEnd = reader.lineEnd();
            if (line.isEmpty() && ++bounds.binaryBlocks == 2)
                section = Section::done;
            continue;
        }

        // The header: everything between "diff --git" and the first hunk.
        if (line.startsWith("GIT binary patch")) {
            result.isBinary = true;
            bounds.headerOpen = false;
            bounds.binaryStart = line.data() - text.data();
            bounds.binaryEnd = reader.lineEnd();
            section = Section::binaryPatch;
        } else if (line.startsWith("Binary files ")) {
            result.isBinary = true;
            bounds.headerOpen = false;
        } else if (readHeaderLine(*file, line) && bounds.headerOpen) {
            bounds.headerEnd = reader.lineEnd();
        } else {
            bounds.headerOpen = false;
        }
    }
    if (file && !sectionRecorded)
        recordSection(bytes, text);
}

DiffWalk::DiffWalk(bool firstFileOnly, Emit emit) : m_state(std::make_unique<State>(firstFileOnly, std::move(emit)))
{
}

DiffWalk::~DiffWalk() = default;

void DiffWalk::feed(const QByteArray& piece)
{
    m_state->feed(piece);
}

void DiffWalk::finish()
{
    State& state = *m_state;
    if (state.file && !state.stopped)
        state.emit(std::move(*state.file));
    state.file.reset();
    state.stopped = true;
}

namespace {

// A line no file header or binary patch holds: a hunk's context, addition
// or deletion line, or a hunk header. "+++ " and "--- " lines are left out,
// being header lines too.
bool onlyInHunks(QByteArrayView line)
{
    if (line.startsWith(' ') || line.startsWith("@@ "))
        return true;
    return (line.startsWith('+') && !line.startsWith("+++")) || (line.startsWith('-') && !line.startsWith("---"));
}

}  // namespace

qsizetype DiffWalk::pieceEnd(QByteArrayView text)
{
    qsizetype lineEnd = text.lastIndexOf('\n');
    while (lineEnd > 0) {
        const qsizetype lineStart = text.lastIndexOf('\n', lineEnd - 1) + 1;
        if (lineStart == 0)
            return 0;
        if (onlyInHunks(text.sliced(lineStart, lineEnd - lineStart)))
            return lineStart;
        lineEnd = lineStart - 1;
    }
    return 0;
}

bool FirstFileOfWalk::take(ParsedFile&& file)
{
    if (!m_first) {
        m_first = std::move(file);
        // A deletion may be the first half of a change of type.
        return m_first->status() == FileStatus::deleted;
    }
    if (completesTypeChange(*m_first, file))
        joinTypeChange(m_first->result, std::move(file.result));
    return false;
}

std::optional<DiffResult> FirstFileOfWalk::result() &&
{
    if (!m_first)
        return std::nullopt;
    return std::move(m_first->result);
}

bool completesTypeChange(const ParsedFile& deletion, const ParsedFile& addition)
{
    return deletion.status() == FileStatus::deleted && addition.status() == FileStatus::added
           && deletion.result.filePath == addition.result.filePath;
}

void joinTypeChange(DiffResult& into, DiffResult&& added)
{
    into.isBinary = into.isBinary || added.isBinary;
    for (DiffSection& section : added.sections) {
        section.firstHunk += int(into.hunks.size());
        into.sections.append(std::move(section));
    }
    appendHunks(into, std::move(added.hunks));
    into.stats.additions += added.stats.additions;
    into.stats.deletions += added.stats.deletions;
}

}  // namespace pallix::DiffParser
