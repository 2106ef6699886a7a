#include "Parsers/DiffParser.h"

#include "Core/LosslessUtf8.h"
#include "Parsers/ByteSplitter.h"
#include "Parsers/FileListParser.h"
#include "Parsers/NumstatParser.h"
#include "Parsers/QuotedPath.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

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
    return {QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
            QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/")};
}

QStringList workingCopyArguments(const QString& path, bool staged, bool ignoreWhitespace, bool untracked)
{
    QStringList arguments{QStringLiteral("diff")};
    if (staged)
        arguments.append(QStringLiteral("--cached"));
    arguments.append(QStringLiteral("-U3"));
    if (ignoreWhitespace)
        arguments.append(QStringLiteral("-w"));
    arguments.append(plainDiffOptions());
    if (untracked && !staged)
        arguments.append({QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("/dev/null"), path});
    else
        arguments.append({QStringLiteral("--"), path});
    return arguments;
}

QStringList commitArguments(const QString& sha)
{
    return QStringList{QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("-M"),
                       QStringLiteral("--diff-merges=first-parent")}
           + plainDiffOptions() + QStringList{sha};
}

QStringList commitFileArguments(const QString& sha, const QString& path)
{
    return commitArguments(sha) + QStringList{QStringLiteral("-U3"), QStringLiteral("--"), path};
}

QStringList revisionsArguments(const QString& from, const QString& to, const QString& path)
{
    return QStringList{QStringLiteral("diff"), QStringLiteral("-M")} + plainDiffOptions()
           + QStringList{from, to, QStringLiteral("-U3"), QStringLiteral("--"), path};
}

QStringList filesInCommitArguments(const QString& sha)
{
    return {QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--name-status"), QStringLiteral("-M"),
            QStringLiteral("--diff-merges=first-parent"), QStringLiteral("--no-color"), sha};
}

QStringList stashArguments(int index)
{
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
    return {QStringLiteral("diff"), QStringLiteral("--shortstat"), QStringLiteral("-M"), QStringLiteral("--no-textconv"),
            QStringLiteral("--no-ext-diff"), range, QStringLiteral("--")};
}

QStringList treeArguments(const QString& sha)
{
    return {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
            QStringLiteral("--full-tree"), sha};
}

QStringList showArguments(const FileRevision& revision, const QString& path)
{
    switch (revision.kind) {
    case FileRevision::Kind::conflictStage:
        return {QStringLiteral("show"), QStringLiteral(":%1:").arg(revision.stage) + path};
    case FileRevision::Kind::commit:
        return {QStringLiteral("show"), revision.sha + QLatin1Char(':') + path};
    case FileRevision::Kind::index:
    case FileRevision::Kind::workingTree:
        break;
    }
    return {QStringLiteral("show"), QLatin1Char(':') + path};
}

// ---------------------------------------------------------------------------
// Parsing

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

// A run of decimal digits at `position`, at most nine of them; moves past it.
bool readNumber(QByteArrayView text, qsizetype& position, int& value)
{
    const qsizetype start = position;
    value = 0;
    while (position < text.size() && position - start < 9 && text[position] >= '0' && text[position] <= '9')
        value = value * 10 + (text[position++] - '0');
    return position > start && (position >= text.size() || text[position] < '0' || text[position] > '9');
}

bool consume(QByteArrayView text, qsizetype& position, QByteArrayView expected)
{
    if (!text.sliced(position).startsWith(expected))
        return false;
    position += expected.size();
    return true;
}

QString lineId(int hunkIndex, int lineIndex)
{
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + 11, hunkIndex).ptr;
    *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, lineIndex).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// The ids of a hunk's lines in order, "<hunk>-0", "<hunk>-1", ..., counted up
// in place rather than printed afresh for every line.
class LineIds {
public:
    void start(int hunkIndex)
    {
        m_length = qsizetype(std::to_chars(m_text, m_text + 11, hunkIndex).ptr - m_text);
        m_text[m_length++] = '-';
        m_digitsStart = m_length;
        m_text[m_length++] = '0';
    }

    QByteArrayView current() const { return QByteArrayView(m_text, m_length); }

    void advance()
    {
        for (qsizetype i = m_length - 1; i >= m_digitsStart; --i) {
            if (m_text[i] != '9') {
                ++m_text[i];
                return;
            }
            m_text[i] = '0';
        }
        // All nines: one digit more.
        std::copy_backward(m_text + m_digitsStart, m_text + m_length, m_text + m_length + 1);
        m_text[m_digitsStart] = '1';
        ++m_length;
    }

private:
    char m_text[24] = {};
    qsizetype m_length = 0;
    qsizetype m_digitsStart = 0;
};

// Copies the leading ASCII bytes of `text` to `out` as UTF-16 and returns how
// many there were: all of them, or up to the first byte above 0x7f.
qsizetype widenAscii(QByteArrayView text, char16_t* out)
{
    const char* const in = text.data();
    const qsizetype size = text.size();
    qsizetype done = 0;
#ifdef __SSE2__
    if (size >= 16) {
        const __m128i zero = _mm_setzero_si128();
        const auto widen16 = [&](qsizetype at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            if (_mm_movemask_epi8(bytes) != 0)
                return false;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(bytes, zero));
            return true;
        };
        while (done + 16 <= size && widen16(done))
            done += 16;
        // The last partial block again as the final sixteen bytes, overlapping what is done.
        if (done + 16 > size && done < size && widen16(size - 16))
            done = size;
    }
#endif
    while (done < size && uchar(in[done]) < 0x80) {
        out[done] = char16_t(uchar(in[done]));
        ++done;
    }
    return done;
}

// Hands out the strings of the records (hunk ids and headers, line ids and
// contents) as pieces of large shared blocks rather than one allocation each:
// a large diff has hundreds of thousands of lines, and allocating and freeing
// two strings for each of them cost more than all the rest of the parse.
//
// A piece is an ordinary QString that refers to its block: it is followed by
// a NUL in the block, so it is as terminated as any string Qt allocates, and
// writing to it detaches as usual. A block lives until its last piece is gone.
// No other thread can see a block before the parse returns, so each piece
// raises the block's reference count with a plain increment, not an atomic one.
class TextArena {
public:
    // Blocks hold up to 32K characters; for a small diff (the common case of
    // one file) a block of about twice its size, so that a cached diff does
    // not keep a mostly empty block alive.
    explicit TextArena(qsizetype textSize) : m_blockSize(std::clamp(2 * textSize, qsizetype(256), largestBlock)) {}
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena() { seal(); }

    QString latin1(QByteArrayView text)
    {
        char16_t* out = room(text.size() + 1);
        for (const char c : text)
            *out++ = char16_t(uchar(c));
        return piece(out);
    }

    QString utf8(QByteArrayView text)
    {
        char16_t* out = room(m_decoder.requiredSpace(text.size()) + 1);
        // Most lines of most diffs are ASCII: those are widened here, and only
        // what follows the first other byte goes through the decoder.
        const qsizetype ascii = widenAscii(text, out);
        out += ascii;
        if (ascii < text.size())
            out = reinterpret_cast<char16_t*>(m_decoder.appendToBuffer(reinterpret_cast<QChar*>(out), text.sliced(ascii)));
        return piece(out);
    }

private:
    static constexpr qsizetype largestBlock = 32 * 1024;

    // Where the next piece goes, with room for `needed` characters.
    char16_t* room(qsizetype needed)
    {
        if (m_used + needed > m_capacity) {
            seal();
            m_capacity = std::max(m_blockSize, needed);
            m_block = QString(m_capacity, Qt::Uninitialized);
            m_data = reinterpret_cast<char16_t*>(m_block.data());
            m_used = 0;
        }
        return m_data + m_used;
    }

    // The characters from the end of the previous piece up to `end`.
    QString piece(char16_t* end)
    {
        char16_t* const start = m_data + m_used;
        const qsizetype length = end - start;
        *end = 0;
        m_used += length + 1;
        if (length == 0)
            return QString();
        auto* const block = m_block.data_ptr().d_ptr();
        block->ref_.storeRelaxed(block->ref_.loadRelaxed() + 1);
        return QString(QString::DataPointer(block, start, length));
    }

    // Lets go of the block being filled: its pieces keep it alive.
    void seal()
    {
        m_block = QString();
        m_capacity = 0;
        m_used = 0;
    }

    // Stateless: a broken sequence at the end of one line must not eat the
    // start of the next. ConvertInitialBom: each line is decoded on its own,
    // and a byte-order mark at the start of a file's first line is content.
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    const qsizetype m_blockSize;
    QString m_block;
    char16_t* m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

// Hands out pieces of the text being parsed as byte arrays that share its
// storage instead of one allocation each, the way TextArena does for
// strings. A piece keeps the whole text alive and is not followed by a NUL.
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

constexpr uint fileTypeBits = 0170000;

// One file as the walk finds it: the diff and what its header said.
struct ParsedFile {
    DiffResult result;
    bool isNew = false;
    bool isDeleted = false;
    bool isRenamed = false;
    bool isCopied = false;
    std::optional<uint> oldMode;
    std::optional<uint> newMode;

    FileStatus status() const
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
};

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

// Walks the text once, handing each finished file to `emit`, which returns
// whether the walk goes on to the next file. With `firstFileOnly` the text
// must start with a "diff --git " line.
template <typename Emit>
void walk(const QByteArray& input, bool firstFileOnly, Emit&& emit)
{
    enum class Section { header, hunk, droppedHunk, binaryPatch, done };

    ByteSlices bytes(input);
    const QByteArrayView text = bytes.text();
    std::optional<ParsedFile> file;
    Section section = Section::header;
    SectionBounds bounds;
    HunkData* hunk = nullptr;
    DiffLine* previousLine = nullptr;  // the hunk line just read, which a "\ No newline" line marks
    int oldLine = 0;
    int newLine = 0;
    int oldLeft = 0;  // lines the hunk's header still has room for, each side
    int newLeft = 0;
    TextArena texts(text.size());
    LineIds lineIds;

    const auto finishSection = [&] {
        DiffSection& recorded = file->result.sections.emplaceBack();
        recorded.header = bytes.slice(text.sliced(bounds.headerStart, bounds.headerEnd - bounds.headerStart));
        if (bounds.binaryStart >= 0)
            recorded.binaryPatch = bytes.slice(text.sliced(bounds.binaryStart, bounds.binaryEnd - bounds.binaryStart));
    };

    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        // Most lines are hunk lines: their first byte rules out both boundaries.
        const char first = line.isEmpty() ? '\0' : line.front();
        if (first == 'd' && line.startsWith("diff --git ")) {
            if (file) {
                finishSection();
                if (!emit(std::move(*file)))
                    return;
            }
            file.emplace();
            file->result.filePath = gitLinePath(line.sliced(11));
            section = Section::header;
            bounds = SectionBounds{line.data() - text.data(), reader.lineEnd(), true};
            hunk = nullptr;
            previousLine = nullptr;
            continue;
        }
        if (!file) {
            if (firstFileOnly)
                return;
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
            lineIds.start(hunkIndex);
            hunk = &result.hunks.emplaceBack();
            char digits[12];
            hunk->id = texts.latin1(
                QByteArrayView(digits, std::to_chars(digits, digits + sizeof digits, hunkIndex).ptr - digits));
            hunk->header = texts.utf8(line);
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
            diffLine.id = texts.latin1(lineIds.current());
            lineIds.advance();
            const QByteArrayView content = line.isEmpty() ? line : line.sliced(1);
            diffLine.content = texts.utf8(content);
            diffLine.raw = bytes.slice(content);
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
    if (file) {
        finishSection();
        emit(std::move(*file));
    }
}

// Hunks moved from one file's diff into another's take their place after the
// hunks already there; their ids follow.
void appendHunks(DiffResult& into, QList<HunkData> hunks)
{
    for (HunkData& hunk : hunks) {
        const int hunkIndex = int(into.hunks.size());
        hunk.id = QString::number(hunkIndex);
        for (qsizetype i = 0; i < hunk.lines.size(); ++i)
            hunk.lines[i].id = lineId(hunkIndex, int(i));
        into.hunks.append(std::move(hunk));
    }
}

// git prints a change of a path's type (a file that became a symbolic link,
// say) as the path's deletion followed by its addition.
bool completesTypeChange(const ParsedFile& deletion, const ParsedFile& addition)
{
    return deletion.status() == FileStatus::deleted && addition.status() == FileStatus::added
           && deletion.result.filePath == addition.result.filePath;
}

// The addition's side joins the deletion's: one file's diff with both.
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

}  // namespace

std::optional<HunkHeader> parseHunkHeader(QByteArrayView line)
{
    HunkHeader header;
    qsizetype position = 0;
    if (!consume(line, position, "@@ -") || !readNumber(line, position, header.oldStart))
        return std::nullopt;
    header.oldCount = 1;
    if (consume(line, position, ",") && !readNumber(line, position, header.oldCount))
        return std::nullopt;
    if (!consume(line, position, " +") || !readNumber(line, position, header.newStart))
        return std::nullopt;
    header.newCount = 1;
    if (consume(line, position, ",") && !readNumber(line, position, header.newCount))
        return std::nullopt;
    if (!consume(line, position, " @@"))
        return std::nullopt;
    return header;
}

std::optional<DiffResult> parseFile(const QByteArray& text)
{
    // The first file, and the second half of a type change when one follows.
    std::optional<ParsedFile> first;
    walk(text, true, [&](ParsedFile&& file) {
        if (!first) {
            first = std::move(file);
            return first->status() == FileStatus::deleted;
        }
        if (completesTypeChange(*first, file))
            joinTypeChange(first->result, std::move(file.result));
        return false;
    });
    if (!first)
        return std::nullopt;
    return std::move(first->result);
}

QList<DiffResult> parseFiles(const QByteArray& text)
{
    QList<DiffResult> files;
    walk(text, false, [&](ParsedFile&& file) {
        files.append(std::move(file.result));
        return true;
    });
    return files;
}

QList<FileDiff> parseFileDiffs(const QByteArray& text)
{
    QList<FileDiff> files;
    bool previousWasDeletion = false;
    walk(text, false, [&](ParsedFile&& file) {
        const FileStatus status = file.status();
        if (status == FileStatus::added && previousWasDeletion && files.last().path == file.result.filePath) {
            FileDiff& changed = files.last();
            changed.status = FileStatus::typeChange;
            joinTypeChange(*changed.diff, std::move(file.result));
            changed.stats = changed.diff->stats;
            previousWasDeletion = false;
            return true;
        }
        previousWasDeletion = status == FileStatus::deleted;
        const QString path = file.result.filePath;
        const DiffStats stats = file.result.stats;
        files.append(FileDiff{path, status, std::move(file.result), stats});
        return true;
    });
    return files;
}

QList<NameStatus> parseNameStatus(const QByteArray& text)
{
    QList<NameStatus> entries;
    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        // "R100\told\tnew": the last field is the path the file has now.
        const qsizetype lastTab = line.lastIndexOf('\t');
        if (lastTab <= 0 || lastTab + 1 >= line.size())
            continue;
        FileStatus status = FileStatus::modified;
        switch (line.front()) {
        case 'A': status = FileStatus::added; break;
        case 'D': status = FileStatus::deleted; break;
        case 'R': status = FileStatus::renamed; break;
        case 'C': status = FileStatus::copied; break;
        case 'T': status = FileStatus::typeChange; break;
        default: break;
        }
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
    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        if (!line.isEmpty())
            paths.append(QuotedPath::decode(line));
    }
    return paths;
}

}  // namespace pallix::DiffParser
