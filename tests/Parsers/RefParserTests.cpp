/*
 * Checks that RefParser turns git's ref listings into branches, branch tips, merged names and
 * ahead/behind counts. Each case writes git's output as readable text with <NUL> markers between
 * fields and passes it through gitBytes before parsing. The expected branches are built by small
 * helpers that each take a BranchInfo by value, set a few fields and return it, so they nest, as
 * in head(tracking(branch(...))). The parameterised suites give each case a name so that a failure
 * points to it.
 */
#include "ParserTestSupport.h"

#include "Parsers/RefParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

// Local and remote are worked out from the full ref's prefix alone, so a ref such as
// refs/tags/v1.0 or refs/stash is expected to be neither.
BranchInfo branch(const char* ref, const char* name, const char* sha)
{
    BranchInfo b;
    b.id = QString::fromUtf8(ref);
    b.name = QString::fromUtf8(name);
    b.targetSHA = QString::fromLatin1(sha);
    b.isLocal = b.id.startsWith(QStringLiteral("refs/heads/"));
    b.isRemote = b.id.startsWith(QStringLiteral("refs/remotes/"));
    return b;
}

// Counts are given as ahead, then behind. A "[gone]" upstream is expected with the upstream kept
// and both counts at zero.
BranchInfo tracking(BranchInfo b, const char* upstream, int ahead, int behind)
{
    b.upstream = QString::fromUtf8(upstream);
    b.ahead = ahead;
    b.behind = behind;
    return b;
}

// The remote name is passed in rather than split from the ref, so "refs/remotes/up stream/main"
// can be expected with the remote "up stream", space included.
BranchInfo remote(BranchInfo b, const char* remoteName)
{
    b.remoteName = QString::fromUtf8(remoteName);
    return b;
}

// Marks the checked-out branch, which the output shows with "*" in the last field where other
// lines have a space.
BranchInfo head(BranchInfo b)
{
    b.isHEAD = true;
    return b;
}

// Each output line holds, in order: the full ref, the sha, the upstream ref, the track string in
// brackets and the HEAD marker.
struct BranchCase {
    const char* name;
    const char* output;
    QList<BranchInfo> expected;
};

void PrintTo(const BranchCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefParserBranchesTest : public testing::TestWithParam<BranchCase> {};

// The whole list is compared, so the order of the branches and every line the parser drops must
// match.
TEST_P(RefParserBranchesTest, Parses)
{
    EXPECT_EQ(RefParser::parseBranches(gitBytes(GetParam().output)), GetParam().expected);
}

// A remote's own HEAD is dropped, while refs/heads/HEAD-like/HEAD is kept. Lines with too few
// fields, an empty ref, an empty sha, or nothing at all are skipped. A last line without a newline
// is still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefParserBranchesTest,
    testing::Values(
        BranchCase {"currentWithUpstreamAheadAndBehind",
                    "refs/heads/main<NUL>aaa<NUL>refs/remotes/origin/main<NUL>[ahead 2, behind 1]<NUL>*\n",
                    {head(tracking(branch("refs/heads/main", "main", "aaa"), "refs/remotes/origin/main", 2, 1))}},
        BranchCase {"trackStrings",
                    "refs/heads/a<NUL>aaa<NUL>refs/remotes/origin/a<NUL>[ahead 12]<NUL> \n"
                    "refs/heads/b<NUL>bbb<NUL>refs/remotes/origin/b<NUL>[behind 3]<NUL> \n"
                    "refs/heads/c<NUL>ccc<NUL>refs/remotes/origin/c<NUL>[gone]<NUL> \n"
                    "refs/heads/d<NUL>ddd<NUL><NUL><NUL> \n",
                    {tracking(branch("refs/heads/a", "a", "aaa"), "refs/remotes/origin/a", 12, 0),
                     tracking(branch("refs/heads/b", "b", "bbb"), "refs/remotes/origin/b", 0, 3),
                     tracking(branch("refs/heads/c", "c", "ccc"), "refs/remotes/origin/c", 0, 0),
                     branch("refs/heads/d", "d", "ddd")}},
        BranchCase {"remotesWithoutTheirHEAD",
                    "refs/remotes/origin/HEAD<NUL>aaa<NUL><NUL><NUL> \n"
                    "refs/remotes/origin/feature/x<NUL>bbb<NUL><NUL><NUL> \n"
                    "refs/remotes/up stream/main<NUL>ccc<NUL><NUL><NUL> \n",
                    {remote(branch("refs/remotes/origin/feature/x", "origin/feature/x", "bbb"), "origin"),
                     remote(branch("refs/remotes/up stream/main", "up stream/main", "ccc"), "up stream")}},
        BranchCase {"otherNamespacesNeitherLocalNorRemote",
                    "refs/tags/v1.0<NUL>aaa<NUL><NUL><NUL> \n"
                    "refs/heads/HEAD-like/HEAD<NUL>bbb<NUL><NUL><NUL> \n",
                    {branch("refs/tags/v1.0", "v1.0", "aaa"),
                     branch("refs/heads/HEAD-like/HEAD", "HEAD-like/HEAD", "bbb")}},
        // git's short forms would be "heads/x" and "tags/x" here.
        BranchCase {"branchAndTagSharingAName",
                    "refs/heads/x<NUL>aaa<NUL><NUL><NUL> \n"
                    "refs/tags/x<NUL>bbb<NUL><NUL><NUL> \n"
                    "refs/remotes/origin/x<NUL>ccc<NUL><NUL><NUL> \n"
                    "refs/stash<NUL>ddd<NUL><NUL><NUL> \n",
                    {branch("refs/heads/x", "x", "aaa"), branch("refs/tags/x", "x", "bbb"),
                     remote(branch("refs/remotes/origin/x", "origin/x", "ccc"), "origin"),
                     branch("refs/stash", "stash", "ddd")}},
        BranchCase {"malformedSkipped",
                    "refs/heads/few<NUL>aaa<NUL><NUL>\n"
                    "<NUL>aaa<NUL><NUL><NUL> \n"
                    "refs/heads/nosha<NUL><NUL><NUL><NUL> \n"
                    "\n"
                    "refs/heads/kept<NUL>aaa<NUL><NUL><NUL> ",
                    {branch("refs/heads/kept", "kept", "aaa")}}),
    [](const testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

// The date is optional: an empty date field gives nullopt, while a line cut off after the date is
// dropped. The epoch 1709283600 is 2024-03-01T09:00:00Z, and a subject containing a colon is kept
// whole.
TEST(RefParserBranchTips, DateOptionalOtherFieldsRequired)
{
    const QByteArray output = gitBytes(
        "refs/heads/main<NUL>aaa<NUL>1709283600<NUL>Ann<NUL>Subject: with colon\n"
        "refs/heads/old<NUL>bbb<NUL><NUL>Bob<NUL>\n"
        "refs/heads/broken<NUL>ccc<NUL>1709283600\n");

    EXPECT_EQ(RefParser::parseBranchTips(output),
              (QList<BranchTip> {{QStringLiteral("main"), QStringLiteral("aaa"), utc("2024-03-01T09:00:00Z"),
                                  QStringLiteral("Ann"), QStringLiteral("Subject: with colon")},
                                 {QStringLiteral("old"), QStringLiteral("bbb"), std::nullopt, QStringLiteral("Bob"),
                                  QString()}}));
}

// Only the refs/heads/ prefix is removed, so refs/heads/tags/x stays "tags/x", and the trailing
// blank line adds no name.
TEST(RefParserMergedBranches, NamesComeFromFullRefNames)
{
    EXPECT_EQ(RefParser::parseMergedBranches("refs/heads/main\nrefs/heads/feature/x\nrefs/heads/tags/x\n\n"),
              (QStringList {QStringLiteral("main"), QStringLiteral("feature/x"), QStringLiteral("tags/x")}));
}

TEST(RefParserAheadBehind, ForEachRefCountsPerBranch)
{
    // Each count pair is read as ahead, then behind. A pair with one number or one that is not a
    // number is left out of the hash rather than stored as zero.
    const QByteArray output = gitBytes("refs/heads/main<NUL>0 0\nrefs/heads/feature<NUL>3 2\nrefs/heads/broken<NUL>3\n"
                                       "refs/heads/odd<NUL>x 1\n");

    const QHash<QString, AheadBehind> expected {{QStringLiteral("main"), {0, 0}},
                                                {QStringLiteral("feature"), {3, 2}}};
    EXPECT_EQ(RefParser::parseAheadBehind(output), expected);
}

struct CountCase {
    const char* name;
    const char* output;
    std::optional<AheadBehind> expected;
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefParserLeftRightCountTest : public testing::TestWithParam<CountCase> {};

// The count is two numbers separated by a tab, and the trailing newline is optional. Empty output,
// a single number, a non-numeric count or a negative count gives nullopt.
TEST_P(RefParserLeftRightCountTest, LeftIsAheadRightIsBehind)
{
    EXPECT_EQ(RefParser::parseLeftRightCount(GetParam().output), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefParserLeftRightCountTest,
    testing::Values(CountCase {"bothCounts", "2\t1\n", AheadBehind {2, 1}},
                    CountCase {"withoutNewline", "0\t15", AheadBehind {0, 15}},
                    CountCase {"empty", "", std::nullopt},
                    CountCase {"oneCount", "3\n", std::nullopt},
                    CountCase {"notANumber", "a\t1\n", std::nullopt},
                    CountCase {"negative", "-1\t1\n", std::nullopt}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
