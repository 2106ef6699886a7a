// Walking git's diff output: lines, headers, hunks, and the shared storage
// the records are cut from.
#include "Parsers/DiffWalk.h"

#include "Core/LosslessUtf8.h"
#include "Parsers/DiffParser.h"
#include "Parsers/QuotedPath.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
        for (qsizetype i = 0; i < hunk.lines.size(); ++i)
            hunk.lines[i].id = lineId(hunkIndex, int(i));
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

    State(bool firstFileOnly, qsizetype sizeHint, Emit emit)
        : firstFileOnly(firstFileOnly), emit(std::move(emit)), texts(sizeHint)
    {
    }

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
    TextArena texts;
    LineIds lineIds;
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
    if (file && !sectionRecorded)
        recordSection(bytes, text);
}

DiffWalk::DiffWalk(bool firstFileOnly, qsizetype sizeHint, Emit emit)
    : m_state(std::make_unique<State>(firstFileOnly, sizeHint, std::move(emit)))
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
