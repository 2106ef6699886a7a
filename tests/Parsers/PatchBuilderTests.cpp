// Patches of one hunk or of chosen lines, as text: which lines a direction
// keeps, the counts of the header, what happens to a line without a newline,
// and the header of a file that is no longer created or deleted. That git
// applies them is the business of PatchBuilderAgainstGitTests.

#include "Parsers/DiffParser.h"
#include "Parsers/PatchBuilder.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using Direction = PatchBuilder::Direction;

struct PatchCase {
    const char* name;
    const char* diff;  // what git printed
    // The hunk's lines to choose, by index; none: the whole hunk (hunkPatch).
    std::initializer_list<int> chosen;
    Direction direction;
    const char* expected;
};

void PrintTo(const PatchCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const modifiedWithModeChange =
    "diff --git a/f.c b/f.c\n"
    "old mode 100644\n"
    "new mode 100755\n"
    "index 1111111..2222222\n"
    "--- a/f.c\n"
    "+++ b/f.c\n"
    "@@ -10,4 +10,5 @@ int main(void)\n"
    " a\n"
    "-b\n"
    "+B\n"
    "+C\n"
    " d\n"
    " e\n";

// "one\ntwo" gained a newline and a third line.
const char* const appendedAfterLastLineWithoutNewline =
    "diff --git a/f b/f\n"
    "--- a/f\n"
    "+++ b/f\n"
    "@@ -1,2 +1,3 @@\n"
    " one\n"
    "-two\n"
    "\\ No newline at end of file\n"
    "+two\n"
    "+three\n";

const char* const newFile =
    "diff --git \"a/n\\303\\251w\" \"b/n\\303\\251w\"\n"
    "new file mode 100755\n"
    "index 0000000..3333333\n"
    "--- /dev/null\n"
    "+++ \"b/n\\303\\251w\"\n"
    "@@ -0,0 +1,3 @@\n"
    "+one\n"
    "+two\n"
    "+three\n";

const char* const deletedFile =
    "diff --git a/old b/old\n"
    "deleted file mode 100644\n"
    "index 4444444..0000000\n"
    "--- a/old\n"
    "+++ /dev/null\n"
    "@@ -1,3 +0,0 @@\n"
    "-x\n"
    "-y\n"
    "-z\n";

const PatchCase patchCases[] = {
    {"wholeHunkKeepsItsHeaderLineButNotTheModeChange", modifiedWithModeChange, {}, Direction::forward,
     "diff --git a/f.c b/f.c\n"
     "index 1111111..2222222\n"
     "--- a/f.c\n"
     "+++ b/f.c\n"
     "@@ -10,4 +10,5 @@ int main(void)\n"
     " a\n"
     "-b\n"
     "+B\n"
     "+C\n"
     " d\n"
     " e\n"},
    // Forward: the deletion not chosen stays as context.
    {"forwardAdditionOnly", modifiedWithModeChange, {3}, Direction::forward,
     "diff --git a/f.c b/f.c\n"
     "index 1111111..2222222\n"
     "--- a/f.c\n"
     "+++ b/f.c\n"
     "@@ -10,4 +10,5 @@\n"
     " a\n"
     " b\n"
     "+C\n"
     " d\n"
     " e\n"},
    // Forward: the additions not chosen are left out.
    {"forwardDeletionOnly", modifiedWithModeChange, {1}, Direction::forward,
     "diff --git a/f.c b/f.c\n"
     "index 1111111..2222222\n"
     "--- a/f.c\n"
     "+++ b/f.c\n"
     "@@ -10,4 +10,3 @@\n"
     " a\n"
     "-b\n"
     " d\n"
     " e\n"},
    // Reverse: the additions not chosen stay as context, the deletion is left out.
    {"reverseAdditionOnly", modifiedWithModeChange, {2}, Direction::reverse,
     "diff --git a/f.c b/f.c\n"
     "index 1111111..2222222\n"
     "--- a/f.c\n"
     "+++ b/f.c\n"
     "@@ -10,4 +10,5 @@\n"
     " a\n"
     "+B\n"
     " C\n"
     " d\n"
     " e\n"},
    {"contextChosenChangesNothing", modifiedWithModeChange, {0, 1, 4}, Direction::reverse,
     "diff --git a/f.c b/f.c\n"
     "index 1111111..2222222\n"
     "--- a/f.c\n"
     "+++ b/f.c\n"
     "@@ -10,6 +10,5 @@\n"
     " a\n"
     "-b\n"
     " B\n"
     " C\n"
     " d\n"
     " e\n"},
    // The old last line cannot stay as context without a newline with a
    // line after it: it goes out as it was and comes back with a newline.
    {"additionAfterLastLineWithoutNewline", appendedAfterLastLineWithoutNewline, {3}, Direction::forward,
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -1,2 +1,3 @@\n"
     " one\n"
     "-two\n"
     "\\ No newline at end of file\n"
     "+two\n"
     "+three\n"},
    {"reverseLeavesOutTheDeletionWithoutNewline", appendedAfterLastLineWithoutNewline, {2}, Direction::reverse,
     "diff --git a/f b/f\n"
     "--- a/f\n"
     "+++ b/f\n"
     "@@ -1,2 +1,3 @@\n"
     " one\n"
     "+two\n"
     " three\n"},
    {"newFileStillCreated", newFile, {1}, Direction::forward,
     "diff --git \"a/n\\303\\251w\" \"b/n\\303\\251w\"\n"
     "new file mode 100755\n"
     "index 0000000..3333333\n"
     "--- /dev/null\n"
     "+++ \"b/n\\303\\251w\"\n"
     "@@ -0,0 +1,1 @@\n"
     "+two\n"},
    // Taking one line back out of a new file leaves the file: a change to it.
    {"newFileKeptWhenLinesStay", newFile, {1}, Direction::reverse,
     "diff --git \"a/n\\303\\251w\" \"b/n\\303\\251w\"\n"
     "--- \"a/n\\303\\251w\"\n"
     "+++ \"b/n\\303\\251w\"\n"
     "@@ -1,2 +1,3 @@\n"
     " one\n"
     "+two\n"
     " three\n"},
    {"newFileWhole", newFile, {0, 1, 2}, Direction::reverse,
     "diff --git \"a/n\\303\\251w\" \"b/n\\303\\251w\"\n"
     "new file mode 100755\n"
     "index 0000000..3333333\n"
     "--- /dev/null\n"
     "+++ \"b/n\\303\\251w\"\n"
     "@@ -0,0 +1,3 @@\n"
     "+one\n"
     "+two\n"
     "+three\n"},
    {"deletedFileKeptWhenLinesStay", deletedFile, {1}, Direction::forward,
     "diff --git a/old b/old\n"
     "--- a/old\n"
     "+++ b/old\n"
     "@@ -1,3 +1,2 @@\n"
     " x\n"
     "-y\n"
     " z\n"},
    {"deletedFileBroughtBackInPart", deletedFile, {1}, Direction::reverse,
     "diff --git a/old b/old\n"
     "deleted file mode 100644\n"
     "index 4444444..0000000\n"
     "--- a/old\n"
     "+++ /dev/null\n"
     "@@ -1,1 +0,0 @@\n"
     "-y\n"},
};

class PatchBuilderCases : public testing::TestWithParam<PatchCase> {};

TEST_P(PatchBuilderCases, WritesThePatch)
{
    const PatchCase& c = GetParam();
    const std::optional<DiffResult> diff = DiffParser::parseFile(c.diff);
    ASSERT_TRUE(diff && diff->hunks.size() == 1);
    std::optional<QByteArray> patch;
    if (c.chosen.size() == 0) {
        patch = PatchBuilder::hunkPatch(*diff, 0);
    } else {
        QSet<QString> ids;
        for (const int index : c.chosen)
            ids.insert(diff->hunks[0].lines[index].id());
        patch = PatchBuilder::linesPatch(*diff, 0, ids, c.direction);
    }
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchBuilderCases, testing::ValuesIn(patchCases),
                         [](const testing::TestParamInfo<PatchCase>& info) { return std::string(info.param.name); });

TEST(PatchBuilder, NothingToApplyGivesNoPatch)
{
    const std::optional<DiffResult> diff = DiffParser::parseFile(modifiedWithModeChange);
    ASSERT_TRUE(diff);
    const QString context = diff->hunks[0].lines[0].id();
    EXPECT_EQ(PatchBuilder::linesPatch(*diff, 0, {}, Direction::forward), std::nullopt);
    EXPECT_EQ(PatchBuilder::linesPatch(*diff, 0, {context}, Direction::reverse), std::nullopt);
    EXPECT_EQ(PatchBuilder::linesPatch(*diff, 1, {context}, Direction::forward), std::nullopt);
    EXPECT_EQ(PatchBuilder::hunkPatch(*diff, -1), std::nullopt);
    EXPECT_EQ(PatchBuilder::hunkPatch(*diff, 1), std::nullopt);
    // What the repository returns for a file without changes.
    DiffResult unchanged;
    unchanged.filePath = QStringLiteral("f.c");
    EXPECT_EQ(PatchBuilder::filePatch(unchanged), std::nullopt);
}

// A diff made by hand has no header as git printed it: the patch names its
// path on both sides, quoted as git quotes it, and writes the lines' text.
TEST(PatchBuilder, DiffMadeByHandGetsAPlainHeader)
{
    DiffResult diff;
    diff.filePath = QStringLiteral("dir/tab\there \u00e9");
    HunkData& hunk = diff.hunks.emplaceBack();
    hunk.id = QStringLiteral("0");
    hunk.header = QStringLiteral("@@ -1 +1 @@");
    hunk.oldStart = hunk.oldCount = hunk.newStart = hunk.newCount = 1;
    for (const auto& [type, text] : {std::pair(DiffLineType::deletion, QStringLiteral("old")),
                                     std::pair(DiffLineType::addition, QStringLiteral("n\u00e9w"))}) {
        DiffLine& line = hunk.lines.emplaceBack();
        line.index = int(hunk.lines.size() - 1);
        line.type = type;
        line.raw = text.toUtf8();
    }
    const QByteArray expected = "diff --git \"a/dir/tab\\there \\303\\251\" \"b/dir/tab\\there \\303\\251\"\n"
                                "--- \"a/dir/tab\\there \\303\\251\"\n"
                                "+++ \"b/dir/tab\\there \\303\\251\"\n"
                                "@@ -1 +1 @@\n"
                                "-old\n"
                                "+n\xc3\xa9w\n";
    EXPECT_EQ(PatchBuilder::filePatch(diff), expected);
    EXPECT_EQ(PatchBuilder::hunkPatch(diff, 0), expected);

    diff.filePath = QStringLiteral("with space");
    EXPECT_TRUE(PatchBuilder::filePatch(diff)->startsWith("diff --git a/with space b/with space\n"
                                                          "--- a/with space\t\n"
                                                          "+++ b/with space\t\n"));
}

TEST(PatchBuilder, ApplyArguments)
{
    EXPECT_EQ(PatchBuilder::applyArguments(true, Direction::forward),
              (QStringList{QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--whitespace=nowarn"),
                           QStringLiteral("-")}));
    EXPECT_EQ(PatchBuilder::applyArguments(false, Direction::reverse),
              (QStringList{QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--whitespace=nowarn"),
                           QStringLiteral("-")}));
}

}  // namespace
}  // namespace pallix
