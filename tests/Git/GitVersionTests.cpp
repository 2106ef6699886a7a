#include <sys/types.h>  // first on purpose: must not clash with the major/minor fields

#include "Git/GitVersion.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace pallix {

void PrintTo(const GitVersion& version, std::ostream* out)
{
    *out << version.major << '.' << version.minor;
}

namespace {

using namespace Qt::StringLiterals;

struct ParseCase {
    const char* name;
    QString text;
    std::optional<GitVersion> expected;
};

void PrintTo(const ParseCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class GitVersionParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GitVersionParseTest, ReadsMajorAndMinor)
{
    EXPECT_EQ(GitVersion::parse(GetParam().text), GetParam().expected);
}

const ParseCase kParseCases[] = {
    {"AppleVendorSuffix", u"git version 2.39.3 (Apple Git-146)"_s, GitVersion{2, 39}},
    {"GitVersion2_41", u"git version 2.41.0"_s, GitVersion{2, 41}},
    {"GitVersion2_40", u"git version 2.40.1"_s, GitVersion{2, 40}},
    {"TrailingNewline", u"git version 2.45\n"_s, GitVersion{2, 45}},
    {"BareNumber", u"2.41.0"_s, GitVersion{2, 41}},
    {"WindowsSuffix", u"git version 2.44.0.windows.1"_s, GitVersion{2, 44}},
    {"Letters", u"git version abc"_s, std::nullopt},
    {"Abc", u"abc"_s, std::nullopt},
    {"MajorOnly", u"git version 2"_s, std::nullopt},
    {"MinorNotANumber", u"git version 2.x"_s, std::nullopt},
    {"MinorEmpty", u"git version 2."_s, std::nullopt},
    {"Empty", u""_s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(GitVersion, GitVersionParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GitVersionOrdering, ComparesMajorThenMinor)
{
    EXPECT_LT((GitVersion{2, 40}), (GitVersion{2, 41}));
    EXPECT_LT((GitVersion{2, 99}), (GitVersion{3, 0}));
    EXPECT_GT((GitVersion{3, 1}), (GitVersion{2, 41}));
    EXPECT_EQ((GitVersion{2, 41}), (GitVersion{2, 41}));
    EXPECT_NE((GitVersion{2, 41}), (GitVersion{2, 14}));
}

TEST(GitVersionOrdering, IgnoresPatchLevel)
{
    EXPECT_EQ(GitVersion::parse(u"git version 2.41.0"_s), GitVersion::parse(u"git version 2.41.9"_s));
}

struct AheadBehindCase {
    const char* name;
    GitVersion version;
    bool supported;
};

void PrintTo(const AheadBehindCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class AheadBehindTest : public ::testing::TestWithParam<AheadBehindCase> {};

TEST_P(AheadBehindTest, NeedsGit2_41)
{
    EXPECT_EQ(GetParam().version.supportsAheadBehindFormat(), GetParam().supported);
}

const AheadBehindCase kAheadBehindCases[] = {
    {"Git2_40", {2, 40}, false},
    {"Git2_41", {2, 41}, true},
    {"Git2_45", {2, 45}, true},
    {"Git3_0", {3, 0}, true},
    {"Git1_99", {1, 99}, false},
};

INSTANTIATE_TEST_SUITE_P(GitVersion, AheadBehindTest, ::testing::ValuesIn(kAheadBehindCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
