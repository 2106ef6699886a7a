#include "ParserTestSupport.h"

#include "Parsers/DiffParser.h"
#include "Parsers/PatchBuilder.h"
#include "Parsers/QuotedPath.h"
#include "support/DiffChecks.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace pallix {
namespace {

// A parsed file as text: a head line, then per hunk its id and header, then
// per line "id type old new |content" ("." for an absent number, "\r" shown),
// and " [no newline]" after a line git marked so.
std::string render(const DiffResult& file)
{
    std::string text = file.filePath.toStdString();
    if (file.oldPath)
        text += " <- " + file.oldPath->toStdString();
    if (file.isBinary)
        text += " binary";
    text += " +" + std::to_string(file.stats.additions) + " -" + std::to_string(file.stats.deletions) + "\n";
    const auto number = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("."); };
    for (const HunkData& hunk : file.hunks) {
        text += "  " + hunk.id.toStdString() + " " + hunk.header.toStdString() + "\n";
        for (const DiffLine& line : hunk.lines) {
            const char type = line.type == DiffLineType::context ? 'c' : line.type == DiffLineType::addition ? 'a' : 'd';
            text += "    " + line.id().toStdString() + " " + type + " " + number(line.oldLineNumber) + " "
                    + number(line.newLineNumber) + " |"
                    + line.content().toStdString() + (line.noNewlineAtEnd ? " [no newline]" : "") + "\n";
        }
    }
    return text;
}

std::string render(const QList<DiffResult>& files)
{
    std::string text;
    for (const DiffResult& file : files)
        text += render(file);
    return text;
}

std::string shown(std::string text)
{
    for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at))
        text.replace(at, 1, "\\r");
    return text;
}

struct DiffCase {
    const char* name;
    const char* text;      // what git printed
    const char* expected;  // render() of parseFiles
    // Every file written back as a patch gives `text` again: false where the
    // text holds more than diffs, or what git would not print.
    bool writesBack = true;
};

void PrintTo(const DiffCase& c, std::ostream* out)
{
    *out << c.name;
}

const DiffCase diffCases[] = {
    {"modifiedWithFunctionContext",
     "diff --git a/src/main.c b/src/main.c\n"
     "index 1111111..2222222 100644\n"
     "--- a/src/main.c\n"
     "+++ b/src/main.c\n"
     "@@ -2,4 +2,5 @@ int main(void)\n"
     " a\n"
     "-b\n"
     "+B\n"
     "+C\n"
     " d\n"
     " e\n",
     "src/main.c +2 -1\n"
     "  0 @@ -2,4 +2,5 @@ int main(void)\n"
     "    0-0 c 2 2 |a\n"
     "    0-1 d 3 . |b\n"
     "    0-2 a . 3 |B\n"
     "    0-3 a . 4 |C\n"
     "    0-4 c 4 5 |d\n"
     "    0-5 c 5 6 |e\n"},
    {"newFileWithoutFinalNewline",
     "diff --git a/new.txt b/new.txt\n"
     "new file mode 100644\n"
     "index 0000000..3333333\n"
     "--- /dev/null\n"
     "+++ b/new.txt\n"
     "@@ -0,0 +1,3 @@\n"
     "+one\n"
     "+two\n"
     "+three\n"
     "\\ No newline at end of file\n",
     "new.txt +3 -0\n"
     "  0 @@ -0,0 +1,3 @@\n"
     "    0-0 a . 1 |one\n"
     "    0-1 a . 2 |two\n"
     "    0-2 a . 3 |three [no newline]\n"},
    {"deletedFile",
     "diff --git a/old.txt b/old.txt\n"
     "deleted file mode 100644\n"
     "index 4444444..0000000\n"
     "--- a/old.txt\n"
     "+++ /dev/null\n"
     "@@ -1,2 +0,0 @@\n"
     "-x\n"
     "--- y\n",
     "old.txt +0 -2\n"
     "  0 @@ -1,2 +0,0 @@\n"
     "    0-0 d 1 . |x\n"
     "    0-1 d 2 . |-- y\n"},
    {"countsDefaultToOneAndHunksNumberInOrder",
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -5 +5 @@\n"
     "-five\n"
     "+FIVE\n"
     "@@ -20,0 +21 @@ section\n"
     "+inserted\n",
     "f +2 -1\n"
     "  0 @@ -5 +5 @@\n"
     "    0-0 d 5 . |five\n"
     "    0-1 a . 5 |FIVE\n"
     "  1 @@ -20,0 +21 @@ section\n"
     "    1-0 a . 21 |inserted\n"},
    {"noNewlineMarkersOnBothSides",
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -1,2 +1,2 @@\n"
     " a\n"
     "-b\n"
     "\\ No newline at end of file\n"
     "+c\n"
     "\\ No newline at end of file\n",
     "f +1 -1\n"
     "  0 @@ -1,2 +1,2 @@\n"
     "    0-0 c 1 1 |a\n"
     "    0-1 d 2 . |b [no newline]\n"
     "    0-2 a . 2 |c [no newline]\n"},
    {"pureRenameHasNoHunks",
     "diff --git a/before.txt b/after.txt\n"
     "similarity index 100%\n"
     "rename from before.txt\n"
     "rename to after.txt\n",
     "after.txt <- before.txt +0 -0\n"},
    {"partialRename",
     "diff --git a/dir/a b/dir b/c\n"
     "similarity index 80%\n"
     "rename from dir/a b/dir\n"
     "rename to c\n"
     "index 5555555..6666666 100644\n"
     "--- a/dir/a b/dir\n"
     "+++ b/c\n"
     "@@ -1 +1 @@\n"
     "-x\n"
     "+y\n",
     "c <- dir/a b/dir +1 -1\n"
     "  0 @@ -1 +1 @@\n"
     "    0-0 d 1 . |x\n"
     "    0-1 a . 1 |y\n"},
    {"copy",
     "diff --git a/a b/copy\n"
     "similarity index 82%\n"
     "copy from a\n"
     "copy to copy\n"
     "index b566061..2019eda 100644\n"
     "--- a/a\n"
     "+++ b/copy\n"
     "@@ -1 +1,2 @@\n"
     " one\n"
     "+two\n",
     "copy <- a +1 -0\n"
     "  0 @@ -1 +1,2 @@\n"
     "    0-0 c 1 1 |one\n"
     "    0-1 a . 2 |two\n"},
    {"binaryFiles",
     "diff --git a/x.png b/x.png\n"
     "index 7777777..8888888 100644\n"
     "Binary files a/x.png and b/x.png differ\n"
     "diff --git a/y.bin b/y.bin\n"
     "new file mode 100644\n"
     "index 0000000..9999999\n"
     "GIT binary patch\n"
     "literal 2\n"
     "JcmZQz00961\n"
     "\n"
     "literal 0\n"
     "HcmV?d00001\n"
     "\n",
     "x.png binary +0 -0\n"
     "y.bin binary +0 -0\n",
     false},
    {"modeOnly",
     "diff --git a/run.sh b/run.sh\n"
     "old mode 100644\n"
     "new mode 100755\n",
     "run.sh +0 -0\n"},
    {"quotedNames",
     "diff --git \"a/tab\\there\" \"b/tab\\there\"\n"
     "--- \"a/tab\\there\"\n"
     "+++ \"b/tab\\there\"\n"
     "@@ -1 +1 @@\n"
     "-a\n"
     "+b\n"
     "diff --git \"a/\\303\\251.txt\" \"b/\\303\\251.txt\"\n"
     "--- \"a/\\303\\251.txt\"\n"
     "+++ \"b/\\303\\251.txt\"\n"
     "@@ -1 +1 @@\n"
     "-a\n"
     "+b\n"
     "diff --git \"a/back\\\\slash\" \"b/back\\\\slash\"\n"
     "old mode 100644\n"
     "new mode 100755\n"
     "diff --git \"a/quo\\\"te\" \"b/quo\\\"te\"\n"
     "deleted file mode 100644\n"
     "--- \"a/quo\\\"te\"\n"
     "+++ /dev/null\n"
     "@@ -1 +0,0 @@\n"
     "-a\n",
     "tab\there +1 -1\n"
     "  0 @@ -1 +1 @@\n"
     "    0-0 d 1 . |a\n"
     "    0-1 a . 1 |b\n"
     "\xc3\xa9.txt +1 -1\n"
     "  0 @@ -1 +1 @@\n"
     "    0-0 d 1 . |a\n"
     "    0-1 a . 1 |b\n"
     "back\\slash +0 -0\n"
     "quo\"te +0 -1\n"
     "  0 @@ -1 +0,0 @@\n"
     "    0-0 d 1 . |a\n"},
    {"spacesInNames",
     // A plain name with a space gets a tab after it on the ---/+++ lines.
     "diff --git a/trail  b/trail \n"
     "--- a/trail \t\n"
     "+++ b/trail \t\n"
     "@@ -1 +1 @@\n"
     "-a\n"
     "+b\n"
     // " b/" inside the name, and no ---/+++ lines to settle it.
     "diff --git a/x b/y b/x b/y\n"
     "old mode 100644\n"
     "new mode 100755\n"
     "diff --git a/x b/y b/x b/y\n"
     "deleted file mode 100644\n"
     "--- a/x b/y\t\n"
     "+++ /dev/null\n"
     "@@ -1 +0,0 @@\n"
     "-gone\n",
     "trail  +1 -1\n"
     "  0 @@ -1 +1 @@\n"
     "    0-0 d 1 . |a\n"
     "    0-1 a . 1 |b\n"
     "x b/y +0 -0\n"
     "x b/y +0 -1\n"
     "  0 @@ -1 +0,0 @@\n"
     "    0-0 d 1 . |gone\n"},
    {"quotedRenames",
     "diff --git \"a/\\303\\251.txt\" \"b/\\303\\274.txt\"\n"
     "similarity index 100%\n"
     "rename from \"\\303\\251.txt\"\n"
     "rename to \"\\303\\274.txt\"\n"
     "diff --git a/plain \"b/tab\\tname\"\n"
     "similarity index 100%\n"
     "rename from plain\n"
     "rename to \"tab\\tname\"\n",
     "\xc3\xbc.txt <- \xc3\xa9.txt +0 -0\n"
     "tab\tname <- plain +0 -0\n"},
    {"carriageReturnsStayInContent",
     "diff --git a/dos.txt b/dos.txt\n"
     "--- a/dos.txt\n"
     "+++ b/dos.txt\n"
     "@@ -1,2 +1,2 @@\n"
     " keep\r\n"
     "-old\r\n"
     "+new\r\n",
     "dos.txt +1 -1\n"
     "  0 @@ -1,2 +1,2 @@\n"
     "    0-0 c 1 1 |keep\r\n"
     "    0-1 d 2 . |old\r\n"
     "    0-2 a . 2 |new\r\n"},
    {"latin1BytesShowReplacedButStay",
     "diff --git a/caf.txt b/caf.txt\n"
     "index 1234567..89abcde 100644\n"
     "--- a/caf.txt\n"
     "+++ b/caf.txt\n"
     "@@ -1,2 +1,2 @@ na\xefve\n"
     " caf\xe9\n"
     "-cr\xe8me\n"
     "+br\xfbl\xe9" "e\r\n"
     "\\ No newline at end of file\n",
     "caf.txt +1 -1\n"
     "  0 @@ -1,2 +1,2 @@ na\xef\xbf\xbdve\n"
     "    0-0 c 1 1 |caf\xef\xbf\xbd\n"
     "    0-1 d 2 . |cr\xef\xbf\xbdme\n"
     "    0-2 a . 2 |br\xef\xbf\xbdl\xef\xbf\xbd" "e\r [no newline]\n"},
    {"byteOrderMarkIsContent",
     "diff --git a/bom.txt b/bom.txt\n"
     "new file mode 100644\n"
     "--- /dev/null\n"
     "+++ b/bom.txt\n"
     "@@ -0,0 +1 @@\n"
     "+\xef\xbb\xbftext\n",
     "bom.txt +1 -0\n"
     "  0 @@ -0,0 +1 @@\n"
     "    0-0 a . 1 |\xef\xbb\xbftext\n"},
    {"malformedHunkHeaderDropsThatHunkOnly",
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -x,1 +1 @@\n"
     "-dropped\n"
     "+dropped\n"
     "@@ -7 +7 @@\n"
     "-kept\n"
     "+kept!\n",
     "f +1 -1\n"
     "  0 @@ -7 +7 @@\n"
     "    0-0 d 7 . |kept\n"
     "    0-1 a . 7 |kept!\n",
     false},
    {"emptyLineInsideAHunkIsContext",
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -1,3 +1,3 @@\n"
     " a\n"
     "\n"
     "-c\n"
     "+C\n",
     "f +1 -1\n"
     "  0 @@ -1,3 +1,3 @@\n"
     "    0-0 c 1 1 |a\n"
     "    0-1 c 2 2 |\n"
     "    0-2 d 3 . |c\n"
     "    0-3 a . 3 |C\n",
     false},
    {"textAroundTheDiffsIsSkipped",
     "commit 0123456789012345678901234567890123456789\n"
     "Author: A U Thor <author@example.com>\n"
     "\n"
     "    diff --git a/not b/a file\n"
     "\n"
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -1 +1 @@\n"
     "-a\n"
     "+b\n"
     "\n"
     "commit 1111111111111111111111111111111111111111\n",
     "f +1 -1\n"
     "  0 @@ -1 +1 @@\n"
     "    0-0 d 1 . |a\n"
     "    0-1 a . 1 |b\n",
     false},
    {"notADiff", "Binary files differ\n@@ -1 +1 @@\n-a\n+b\n", "", false},
};

class DiffParserFiles : public testing::TestWithParam<DiffCase> {};

TEST_P(DiffParserFiles, ParsesEveryFile)
{
    EXPECT_EQ(shown(render(DiffParser::parseFiles(QByteArray(GetParam().text)))), shown(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffParserFiles, testing::ValuesIn(diffCases),
                         [](const testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

// What git printed comes back from the records byte for byte: header lines,
// hunk headers, line bytes whatever their encoding, and the markers of lines
// without a newline. Written back and parsed again, every file that has a
// patch gives the same records.
TEST_P(DiffParserFiles, WrittenBackAsPrinted)
{
    const QByteArray text(GetParam().text);
    QList<DiffResult> writable;
    QByteArray written;
    for (const DiffResult& file : DiffParser::parseFiles(text)) {
        if (const std::optional<QByteArray> patch = PatchBuilder::filePatch(file)) {
            written += *patch;
            writable.append(file);
        }
    }
    EXPECT_EQ(DiffParser::parseFiles(written), writable);
    if (GetParam().writesBack) {
        EXPECT_EQ(shown(written.toStdString()), shown(text.toStdString()));
    }
}

TEST(DiffParser, HunksReproduceTheirHeaderCounts)
{
    int hunkCount = 0;
    for (const DiffCase& c : diffCases) {
        SCOPED_TRACE(c.name);
        for (const DiffResult& file : DiffParser::parseFiles(QByteArray(c.text)))
            hunkCount += test::expectConsistentHunks(file);
    }
    EXPECT_GT(hunkCount, 15);
}

TEST(DiffParser, ParseFileTakesTheFirstFileOnly)
{
    const QByteArray two = QByteArray(diffCases[0].text) + diffCases[1].text;
    const std::optional<DiffResult> first = DiffParser::parseFile(two);
    ASSERT_TRUE(first);
    EXPECT_EQ(render(*first), diffCases[0].expected);
    // Anything before the "diff --git" line makes it no diff.
    EXPECT_EQ(DiffParser::parseFile("\n" + two), std::nullopt);
    EXPECT_EQ(DiffParser::parseFile(QByteArray()), std::nullopt);
}

// git prints a type change of one path as its deletion followed by its
// addition; the one file's diff holds both, numbered as one file. A deletion
// followed by another path's addition is still only the deletion.
TEST(DiffParser, ParseFileKeepsBothSidesOfATypeChange)
{
    const QByteArray deletion =
        "diff --git a/link b/link\ndeleted file mode 100644\n--- a/link\n+++ /dev/null\n@@ -1 +0,0 @@\n-text\n";
    const QByteArray addition = "diff --git a/link b/link\nnew file mode 120000\n--- /dev/null\n+++ b/link\n"
                                "@@ -0,0 +1 @@\n+target\n\\ No newline at end of file\n";
    const std::optional<DiffResult> changed = DiffParser::parseFile(deletion + addition);
    ASSERT_TRUE(changed);
    EXPECT_EQ(render(*changed), "link +1 -1\n"
                                "  0 @@ -1 +0,0 @@\n"
                                "    0-0 d 1 . |text\n"
                                "  1 @@ -0,0 +1 @@\n"
                                "    1-0 a . 1 |target [no newline]\n");
    // Both of git's sections stay, each with its own header and hunks.
    ASSERT_EQ(changed->sections.size(), 2);
    EXPECT_EQ(changed->sections[1].firstHunk, 1);
    EXPECT_EQ(PatchBuilder::filePatch(*changed), deletion + addition);

    QByteArray other = addition;
    other.replace("link", "other");
    const std::optional<DiffResult> deletedOnly = DiffParser::parseFile(deletion + other);
    ASSERT_TRUE(deletedOnly);
    EXPECT_EQ(render(*deletedOnly), "link +0 -1\n"
                                    "  0 @@ -1 +0,0 @@\n"
                                    "    0-0 d 1 . |text\n");
}

// A file's header runs to the last header line git wrote; its binary patch
// through the blank line after the second block. What stands around them in
// a log is neither.
TEST(DiffParser, SectionsHoldHeadersAndBinaryPatchesAsPrinted)
{
    const QByteArray modeHeader = "diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755\n";
    const QByteArray binaryHeader = "diff --git a/y.bin b/y.bin\nnew file mode 100644\nindex 0000000..9999999\n";
    const QByteArray binaryPatch = "GIT binary patch\nliteral 2\nJcmZQz00961\n\nliteral 0\nHcmV?d00001\n\n";
    const QByteArray differHeader = "diff --git a/x.png b/x.png\nindex 7777777..8888888 100644\n";
    const QByteArray text = "commit 1111111111111111111111111111111111111111\n\n" + modeHeader
                            + "\ncommit 2222222222222222222222222222222222222222\n\n    rename from x\n\n" + binaryHeader
                            + binaryPatch + "commit 3333333333333333333333333333333333333333\n\n" + differHeader
                            + "Binary files a/x.png and b/x.png differ\n";
    const QList<DiffResult> files = DiffParser::parseFiles(text);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].sections, (QList<DiffSection>{{modeHeader, {}, 0}}));
    EXPECT_EQ(files[0].oldPath, std::nullopt);
    EXPECT_EQ(files[1].sections, (QList<DiffSection>{{binaryHeader, binaryPatch, 0}}));
    EXPECT_EQ(files[2].sections, (QList<DiffSection>{{differHeader, {}, 0}}));
    EXPECT_EQ(PatchBuilder::filePatch(files[0]), modeHeader);
    EXPECT_EQ(PatchBuilder::filePatch(files[1]), binaryHeader + binaryPatch);
    // Nothing to apply: git printed no binary patch.
    EXPECT_EQ(PatchBuilder::filePatch(files[2]), std::nullopt);
}

TEST(DiffParser, FileDiffsTakeTheirStatusFromTheHeader)
{
    const QByteArray text =
        "diff --git a/added b/added\nnew file mode 100644\n--- /dev/null\n+++ b/added\n@@ -0,0 +1 @@\n+a\n"
        "diff --git a/gone b/gone\ndeleted file mode 100644\n--- a/gone\n+++ /dev/null\n@@ -1 +0,0 @@\n-g\n"
        "diff --git a/old b/new\nsimilarity index 100%\nrename from old\nrename to new\n"
        "diff --git a/src b/copy\nsimilarity index 90%\ncopy from src\ncopy to copy\n"
        "diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755\n"
        // A file that became a symbolic link: git prints a deletion and an addition.
        "diff --git a/link b/link\ndeleted file mode 100644\n--- a/link\n+++ /dev/null\n@@ -1 +0,0 @@\n-text\n"
        "diff --git a/link b/link\nnew file mode 120000\n--- /dev/null\n+++ b/link\n@@ -0,0 +1 @@\n+target\n"
        "\\ No newline at end of file\n"
        "diff --git a/module b/module\nold mode 100644\nnew mode 160000\n"
        // A deletion and an addition of different paths stay apart.
        "diff --git a/left b/left\ndeleted file mode 100644\n"
        "diff --git a/right b/right\nnew file mode 100644\n";
    const QList<FileDiff> files = DiffParser::parseFileDiffs(text);
    const QList<std::pair<QString, FileStatus>> expected = {
        {QStringLiteral("added"), FileStatus::added},      {QStringLiteral("gone"), FileStatus::deleted},
        {QStringLiteral("new"), FileStatus::renamed},      {QStringLiteral("copy"), FileStatus::copied},
        {QStringLiteral("run.sh"), FileStatus::modified},  {QStringLiteral("link"), FileStatus::typeChange},
        {QStringLiteral("module"), FileStatus::typeChange}, {QStringLiteral("left"), FileStatus::deleted},
        {QStringLiteral("right"), FileStatus::added},
    };
    ASSERT_EQ(files.size(), expected.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].path, expected[i].first);
        EXPECT_EQ(fileStatusName(files[i].status), fileStatusName(expected[i].second)) << files[i].path.toStdString();
        ASSERT_TRUE(files[i].diff);
        EXPECT_EQ(files[i].stats, files[i].diff->stats);
    }
    // The type change holds both sides, numbered as one file.
    EXPECT_EQ(render(*files[5].diff), "link +1 -1\n"
                                      "  0 @@ -1 +0,0 @@\n"
                                      "    0-0 d 1 . |text\n"
                                      "  1 @@ -0,0 +1 @@\n"
                                      "    1-0 a . 1 |target [no newline]\n");
}

// Line bytes share the storage of the parsed output; each must still behave
// as bytes of its own.
TEST(DiffParser, LineBytesOutliveAndIgnoreTheirNeighbours)
{
    QString keptId;
    QByteArray keptBytes;
    {
        QList<DiffResult> files = DiffParser::parseFiles(QByteArray(diffCases[0].text));
        QList<DiffLine>& lines = files[0].hunks[0].lines;
        keptId = lines[3].id();
        keptBytes = lines[3].raw;
        lines[2].raw.append("+");
        EXPECT_EQ(lines[2].content(), QStringLiteral("B+"));
        EXPECT_EQ(lines[3].raw, QByteArray("C"));
    }
    // Everything else is gone now; the bytes outlive the text they were cut
    // from, and take changes as their own.
    EXPECT_EQ(keptId, QStringLiteral("0-3"));
    EXPECT_EQ(keptBytes, QByteArray("C"));
    keptBytes.append("D");
    EXPECT_EQ(keptBytes, QByteArray("CD"));
}

// Line contents of every length, with a non-ASCII character, a broken byte
// or a byte-order mark at every kind of place, decode as Qt's UTF-8 decoder
// decodes each line on its own (keeping a byte-order mark, which is content).
TEST(DiffParser, LineContentsDecodeLikeQt)
{
    QList<QByteArray> contents;
    for (int length = 0; length <= 40; ++length) {
        const QByteArray ascii = QByteArray("The quick brown fox jumps over the lazy dog.").left(length);
        contents.append(ascii);
        for (const QByteArray& odd : {QByteArray("\xc3\xa9"), QByteArray("\xff"), QByteArray("\xe2\x82"),
                                      QByteArray("\xef\xbb\xbf")}) {
            for (const int at : {0, length / 2, length})
                contents.append(QByteArray(ascii).insert(at, odd));
        }
    }
    QByteArray text = "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -0,0 +1," + QByteArray::number(contents.size()) + " @@\n";
    for (const QByteArray& content : contents)
        text += '+' + content + '\n';
    const std::optional<DiffResult> file = DiffParser::parseFile(text);
    ASSERT_TRUE(file && file->hunks.size() == 1);
    const QList<DiffLine>& lines = file->hunks[0].lines;
    ASSERT_EQ(lines.size(), contents.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString expected = decoder.decode(contents[i]);
        EXPECT_EQ(lines[i].content(), expected) << contents[i].toHex().toStdString();
    }
}

TEST(DiffParser, ParseHunkHeader)
{
    using H = DiffParser::HunkHeader;
    const std::pair<const char*, std::optional<H>> cases[] = {
        {"@@ -1,3 +1,4 @@", H{1, 3, 1, 4}},
        {"@@ -0,0 +1,3 @@", H{0, 0, 1, 3}},
        {"@@ -5 +5 @@", H{5, 1, 5, 1}},
        {"@@ -12,2 +7 @@ static int parse(void)", H{12, 2, 7, 1}},
        {"@@ -1,3 +1,4", std::nullopt},
        {"@@ -a,3 +1,4 @@", std::nullopt},
        {"@@ -1, +1 @@", std::nullopt},
        {"@@ -1 1 @@", std::nullopt},
        {"@@@ -1,1 -1,1 +1,2 @@@", std::nullopt},
        {"@@ -99999999999 +1 @@", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(DiffParser::parseHunkHeader(line), expected) << line;
}

TEST(DiffParser, ParseNameStatus)
{
    const QByteArray text = "M\tsrc/a.c\n"
                            "A\tnew.txt\n"
                            "D\tgone.txt\n"
                            "R100\told.txt\tnew name.txt\n"
                            "C075\tsrc.c\tcopy.c\n"
                            "T\tlink\n"
                            "U\tconflicted\n"
                            "M\t\"tab\\there\"\n"
                            "R087\t\"\\303\\251\"\t\"\\303\\274\"\n"
                            "no tab here\n"
                            "\n";
    const QList<DiffParser::NameStatus> expected = {
        {QStringLiteral("src/a.c"), FileStatus::modified},     {QStringLiteral("new.txt"), FileStatus::added},
        {QStringLiteral("gone.txt"), FileStatus::deleted},     {QStringLiteral("new name.txt"), FileStatus::renamed},
        {QStringLiteral("copy.c"), FileStatus::copied},         {QStringLiteral("link"), FileStatus::typeChange},
        {QStringLiteral("conflicted"), FileStatus::modified},  {QStringLiteral("tab\there"), FileStatus::modified},
        {QStringLiteral("\u00fc"), FileStatus::renamed},
    };
    EXPECT_EQ(DiffParser::parseNameStatus(text), expected);
}

TEST(DiffParser, ParseShortstatAndTree)
{
    const std::pair<const char*, DiffStats> cases[] = {
        {" 3 files changed, 10 insertions(+), 2 deletions(-)\n", {10, 2}},
        {" 1 file changed, 1 insertion(+)\n", {1, 0}},
        {" 1 file changed, 1 deletion(-)\n", {0, 1}},
        {"", {0, 0}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DiffParser::parseShortstat(text), expected) << text;

    EXPECT_EQ(DiffParser::parseTree("a.txt\n\"tab\\tx\"\ndir/\"q\n\"\\303\\251\"\n"),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("tab\tx"), QStringLiteral("dir/\"q"),
                           QStringLiteral("\u00e9")}));
}

TEST(QuotedPath, DecodesGitsQuoting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"\"tab\\there\"", "tab\there"},
        {"\"\\303\\251t\\303\\251.txt\"", "\xc3\xa9t\xc3\xa9.txt"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\"", "\a\b\f\n\r\t\v\\\""},
        {"\"\\001x\"", "\x01x"},
        // Not one well-formed quoted string: taken as it stands.
        {"\"unterminated", "\"unterminated"},
        {"\"bad \\q escape\"", "\"bad \\q escape\""},
        {"\"\\48\"", "\"\\48\""},
        {"\"two\" parts", "\"two\" parts"},
    };
    for (const auto& [field, expected] : cases)
        EXPECT_EQ(QuotedPath::decodeBytes(field), QByteArray(expected)) << field;

    const std::optional<QuotedPath::Unquoted> prefix = QuotedPath::unquotePrefix("\"a \\\"b\\\"\" rest");
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->bytes, QByteArray("a \"b\""));
    EXPECT_EQ(prefix->length, 9);
}

}  // namespace
}  // namespace pallix
