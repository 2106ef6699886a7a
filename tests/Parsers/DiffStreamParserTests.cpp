// A diff parsed as it arrives, in pieces of any size, gives what the whole
// output parsed at once gives, and writes back as the same patch.
#include "Parsers/DiffParser.h"
#include "Parsers/DiffStreamParser.h"
#include "Parsers/DiffWalk.h"
#include "Parsers/PatchBuilder.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// Hunks whose lines look like header lines ("-- old" deleted, "++ new"
// added print as "--- old" and "+++ new"), then a line without a newline at
// the end: long enough to be read in several pieces.
QByteArray manyHunks(int hunkCount)
{
    QByteArray text = "diff --git a/f.txt b/f.txt\nindex 1111111..2222222 100644\n--- a/f.txt\n+++ b/f.txt\n";
    for (int hunk = 0; hunk < hunkCount; ++hunk) {
        const QByteArray start = QByteArray::number(hunk * 10 + 1);
        text += "@@ -" + start + ",4 +" + start + ",4 @@ section " + QByteArray::number(hunk) + "\n";
        text += " context\n--- old\n+++ new\n \xc3\xa9t\xc3\xa9\n context\n";
    }
    text += "@@ -99999 +99999 @@\n-last\n\\ No newline at end of file\n+last\n\\ No newline at end of file\n";
    return text;
}

// A file deleted (long) and a symbolic link added at its path: git's form
// of a change of type, which the parse joins into one file.
QByteArray typeChange(int lineCount)
{
    QByteArray text = "diff --git a/f b/f\ndeleted file mode 100644\nindex 1111111..0000000\n--- a/f\n+++ /dev/null\n"
                      "@@ -1," + QByteArray::number(lineCount) + " +0,0 @@\n";
    for (int line = 0; line < lineCount; ++line)
        text += "-line " + QByteArray::number(line) + "\n";
    text += "diff --git a/f b/f\nnew file mode 120000\nindex 0000000..2222222\n--- /dev/null\n+++ b/f\n"
            "@@ -0,0 +1 @@\n+target\n\\ No newline at end of file\n";
    return text;
}

const QByteArray binary = "diff --git a/b.bin b/b.bin\nindex 1111111..2222222 100644\nGIT binary patch\n"
                          "literal 5\nMcmZQzWMXCl0000100001\n\nliteral 0\nHcmV?d00001\n\n";

struct StreamCase {
    const char* name;
    QByteArray text;
};

class DiffStreamParsing : public ::testing::TestWithParam<qsizetype> {};

TEST_P(DiffStreamParsing, PiecesGiveTheWholeDiff)
{
    const StreamCase cases[] = {
        {"many hunks", manyHunks(20000)},
        {"type change", typeChange(60000)},
        {"binary", binary},
        {"nothing", QByteArray()},
    };
    const qsizetype pieceSize = GetParam();
    for (const StreamCase& diff : cases) {
        SCOPED_TRACE(diff.name);
        DiffStreamParser parser;
        for (qsizetype start = 0; start < diff.text.size(); start += pieceSize)
            parser.feed(QByteArrayView(diff.text).sliced(start, std::min(pieceSize, diff.text.size() - start)));
        const std::optional<DiffResult> streamed = parser.finish();
        const std::optional<DiffResult> whole = DiffParser::parseFile(diff.text);
        ASSERT_EQ(streamed.has_value(), whole.has_value());
        if (!whole)
            continue;
        EXPECT_EQ(*streamed, *whole);
        EXPECT_EQ(PatchBuilder::filePatch(*streamed), PatchBuilder::filePatch(*whole));
    }
}

// Sizes below, around and far above what the parser reads at a time.
INSTANTIATE_TEST_SUITE_P(PieceSizes, DiffStreamParsing, ::testing::Values(1000, 65536, 300001, 1 << 24));

TEST(DiffStreamPieces, EndOnlyBeforeLinesNoHeaderHolds)
{
    // (text, where a piece may end)
    const std::pair<QByteArrayView, qsizetype> cases[] = {
        {"diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n", 50},
        {"@@ -1 +1 @@\n-a\n+++b\n", 12},
        {"@@ -1 +1 @@\n--- a/x\n+++ b/x\n", 0},
        {"diff --git a/x b/x\nGIT binary patch\nliteral 5\nMcmZQzWMXCl0000100001\n", 0},
        {" context\n context", 0},
        {"", 0},
    };
    for (const auto& [text, end] : cases)
        EXPECT_EQ(DiffParser::DiffWalk::pieceEnd(text), end) << text.toByteArray().toStdString();
}

}  // namespace
