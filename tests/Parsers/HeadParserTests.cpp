/*
 * Checks that the head parser accepts only the exact line layout that git's combined rev-parse
 * call prints and rejects any output cut short or shifted by a line. Each row gives raw output and
 * whether it should be understood; if so, the fields read back are compared.
 */
#include "Parsers/HeadParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

// A 40-character hash that every row puts on its head line.
const QByteArray sha(40, 'a');

struct HeadCase {
    const char* name;
    QByteArray output;
    // Whether the parser should return a reading at all; the remaining fields are checked only
    // when it does.
    bool understood;
    QString symbolicName;
    std::optional<QString> upstream;
};

// What `rev-parse --git-dir --show-toplevel HEAD --symbolic-full-name HEAD
// @{upstream}` prints, up to where git stopped.
class HeadParserShapes : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadParserShapes, ReadsOnlyTheShapeItExpects)
{
    const HeadCase& c = GetParam();
    // The true argument means the output begins with the git directory and top-level lines.
    const std::optional<HeadParser::HeadReading> reading = HeadParser::parse(c.output, true);
    ASSERT_EQ(reading.has_value(), c.understood);
    if (!reading)
        return;
    // Every understood row uses the same git directory, top level and hash, so only the symbolic
    // name and upstream vary.
    EXPECT_EQ(reading->gitDirectory, ".git");
    EXPECT_EQ(reading->topLevel, "/r");
    EXPECT_EQ(reading->sha, QString::fromLatin1(sha));
    EXPECT_EQ(reading->symbolicName, c.symbolicName);
    EXPECT_EQ(reading->upstream, c.upstream);
}

// Rejected rows cover output that stops early, an extra line that pushes the hash out of its
// place, a final line with no newline, and an upstream following a detached HEAD.
INSTANTIATE_TEST_SUITE_P(
    Outputs, HeadParserShapes,
    ::testing::Values(
        HeadCase{"upstream", ".git\n/r\n" + sha + "\nrefs/heads/main\nrefs/remotes/origin/main\n", true,
                 QStringLiteral("refs/heads/main"), QStringLiteral("refs/remotes/origin/main")},
        HeadCase{"noUpstream", ".git\n/r\n" + sha + "\nrefs/heads/main\n", true, QStringLiteral("refs/heads/main"),
                 std::nullopt},
        HeadCase{"detached", ".git\n/r\n" + sha + "\nHEAD\n", true, QStringLiteral("HEAD"), std::nullopt},
        // HEAD does not resolve: git stops after the layout.
        HeadCase{"unborn", ".git\n/r\n", false, {}, std::nullopt},
        // No working tree: git stops after the git directory.
        HeadCase{"bare", ".\n", false, {}, std::nullopt},
        // A line break in the top level's path shifts the lines.
        HeadCase{"brokenPath", ".git\n/r\nx\n" + sha + "\nrefs/heads/main\n", false, {}, std::nullopt},
        HeadCase{"brokenGitDirectory", "a\nb\n/r\n" + sha + "\nHEAD\n", false, {}, std::nullopt},
        HeadCase{"unfinishedLine", ".git\n/r\n" + sha + "\nrefs/heads/main", false, {}, std::nullopt},
        HeadCase{"upstreamOfDetached", ".git\n/r\n" + sha + "\nHEAD\nrefs/remotes/origin/main\n", false, {},
                 std::nullopt}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST(HeadParser, WithoutTheLayoutTheHeadComesFirst)
{
    // With false, the first line must be the hash, followed by the symbolic name and an optional
    // upstream.
    const std::optional<HeadParser::HeadReading> reading =
        HeadParser::parse(sha + "\nrefs/heads/topic\nrefs/remotes/origin/topic\n", false);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->symbolicName, QStringLiteral("refs/heads/topic"));
    EXPECT_EQ(reading->upstream, QStringLiteral("refs/remotes/origin/topic"));
    // Output that starts with the layout lines is refused when the layout is not expected.
    EXPECT_FALSE(HeadParser::parse(".git\n/r\n" + sha + "\nHEAD\n", false));
}

}  // namespace
}  // namespace pallix
