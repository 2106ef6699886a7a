/*
 * Table-driven checks that NumstatParser::parse turns NUL-separated numstat output into
 * ChangedFileStat records. Fixtures spell the separators as <NUL> and gitBytes turns them into
 * real bytes. Each case's name serves both as the test name and, through PrintTo, as its printout.
 */
#include "ParserTestSupport.h"

#include "Parsers/NumstatParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

// Empty additions and deletions stand for a binary file, written as "-" counts in the fixtures.
ChangedFileStat stat(const char* path, std::optional<int> additions, std::optional<int> deletions)
{
    return ChangedFileStat {QString::fromUtf8(path), additions, deletions};
}

struct NumstatCase {
    const char* name;
    const char* output;  // diff --numstat -z
    QList<ChangedFileStat> expected;
};

// GoogleTest prints just the case name instead of the raw fixture bytes.
void PrintTo(const NumstatCase& c, std::ostream* out)
{
    *out << c.name;
}

class NumstatParserTest : public testing::TestWithParam<NumstatCase> {};

TEST_P(NumstatParserTest, Parses)
{
    EXPECT_EQ(NumstatParser::parse(gitBytes(GetParam().output)), GetParam().expected);
}

// In the rename case the count line's path is empty and the old and new paths follow as two more
// NUL-ended fields, of which only the new one is kept. The malformed case shows that records
// lacking two tabs are dropped, while parsing goes on at the next NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumstatParserTest,
    testing::Values(
        NumstatCase {"empty", "", {}},
        NumstatCase {"textAndBinary",
                     "12\t3\tsrc/main.cpp<NUL>-\t-\timage.png<NUL>0\t120\tremoved.txt<NUL>",
                     {stat("src/main.cpp", 12, 3), stat("image.png", std::nullopt, std::nullopt),
                      stat("removed.txt", 0, 120)}},
        NumstatCase {"pathsAsOnDisk",
                     "1\t0\tnew\nline<NUL>2\t2\ttab\there \"q\"<NUL>3\t0\t-dash \xc3\xa9<NUL>",
                     {stat("new\nline", 1, 0), stat("tab\there \"q\"", 2, 2), stat("-dash \xc3\xa9", 3, 0)}},
        NumstatCase {"renameFormTakesNewPath",
                     "4\t1\t<NUL>old name<NUL>new name<NUL>1\t1\tafter<NUL>",
                     {stat("new name", 4, 1), stat("after", 1, 1)}},
        NumstatCase {"malformedSkipped",
                     "12 3 spaces<NUL>7\tno second tab<NUL>\n<NUL>5\t5\tkept<NUL>",
                     {stat("kept", 5, 5)}}),
    [](const testing::TestParamInfo<NumstatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
