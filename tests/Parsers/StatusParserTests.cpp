#include "ParserTestSupport.h"

#include "Parsers/StatusParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using FS = FileStatus;

StatusEntry entry(const char* path, FS index, FS workdir)
{
    const QString p = QString::fromUtf8(path);
    return StatusEntry {p, p, index, workdir};
}

struct StatusCase {
    const char* name;
    const char* output;  // porcelain v2 with -z
    QList<StatusEntry> expected;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class StatusParserTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusParserTest, Parses)
{
    EXPECT_EQ(StatusParser::parse(gitBytes(GetParam().output)), GetParam().expected);
}

// Hashes shortened; git prints full ones, the parser does not look at them.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusParserTest,
    testing::Values(
        StatusCase {"empty", "", {}},
        StatusCase {"ordinaryWithSpaces",
                    "1 .M N... 100644 100644 100644 abc abc my file.txt<NUL>",
                    {entry("my file.txt", FS::unmodified, FS::modified)}},
        StatusCase {"everyOrdinaryLetter",
                    "1 A. N... 000000 100644 100644 000 abc added<NUL>"
                    "1 D. N... 100644 000000 000000 abc 000 deleted<NUL>"
                    "1 MT N... 100644 100644 120000 abc def both<NUL>"
                    "1 .X N... 100644 100644 100644 abc abc unknown letter<NUL>",
                    {entry("added", FS::added, FS::unmodified), entry("deleted", FS::deleted, FS::unmodified),
                     entry("both", FS::modified, FS::typeChange),
                     entry("unknown letter", FS::unmodified, FS::unmodified)}},
        // The original path is a field of its own and must not be read as an
        // entry, even when it looks like one.
        StatusCase {"renameThenAnotherEntry",
                    "2 R. N... 100644 100644 100644 abc abc R100 new name.txt<NUL>? trap.txt<NUL>"
                    "? after.txt<NUL>",
                    {entry("new name.txt", FS::renamed, FS::unmodified),
                     entry("after.txt", FS::unmodified, FS::untracked)}},
        StatusCase {"copyModifiedInWorkTree",
                    "2 CM N... 100644 100644 100644 abc abc C75 copy<NUL>orig<NUL>",
                    {entry("copy", FS::copied, FS::modified)}},
        StatusCase {"unmerged",
                    "u UU N... 100644 100644 100644 100644 a b c dir/conflict file.txt<NUL>"
                    "u AA N... 000000 100644 100644 100644 0 b c both added<NUL>",
                    {entry("dir/conflict file.txt", FS::conflicted, FS::conflicted),
                     entry("both added", FS::conflicted, FS::conflicted)}},
        StatusCase {"untrackedAndIgnored",
                    "? dir/a b.txt<NUL>! build/out.o<NUL>",
                    {entry("dir/a b.txt", FS::unmodified, FS::untracked),
                     entry("build/out.o", FS::unmodified, FS::ignored)}},
        StatusCase {"pathsAsOnDisk",
                    "1 M. N... 100644 100644 100644 abc def -dash \"q\"\t\xc3\xa9.txt<NUL>"
                    "2 R. N... 100644 100644 100644 abc abc R100 new\nline<NUL>old\ttab<NUL>"
                    "?  leading space<NUL>",
                    {entry("-dash \"q\"\t\xc3\xa9.txt", FS::modified, FS::unmodified),
                     entry("new\nline", FS::renamed, FS::unmodified),
                     entry(" leading space", FS::unmodified, FS::untracked)}},
        StatusCase {"malformedAndHeadersSkipped",
                    "# branch.oid abc<NUL>1 .M N... short<NUL>u UU N... too few<NUL>? <NUL>"
                    "1 .M N... 100644 100644 100644 abc abc <NUL>X odd<NUL><NUL>"
                    "1 .M N... 100644 100644 100644 abc abc kept<NUL>",
                    {entry("kept", FS::unmodified, FS::modified)}}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(StatusParserDirtyCheck, AnyListedLineMeansDirty)
{
    EXPECT_FALSE(StatusParser::isDirty(""));
    EXPECT_FALSE(StatusParser::isDirty("\n"));
    EXPECT_TRUE(StatusParser::isDirty(" M file.txt\n"));
}

}  // namespace
}  // namespace pallix
