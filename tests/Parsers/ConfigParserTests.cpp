#include "ParserTestSupport.h"

#include "Parsers/ConfigParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using Values = QHash<QString, QString>;

struct BranchValuesCase {
    const char* name;
    const char* key;
    const char* output;
    Values expected;
};

void PrintTo(const BranchValuesCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigParserBranchValuesTest : public testing::TestWithParam<BranchValuesCase> {};

TEST_P(ConfigParserBranchValuesTest, Parses)
{
    EXPECT_EQ(ConfigParser::parseBranchValues(QByteArray(GetParam().output), QString::fromLatin1(GetParam().key)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigParserBranchValuesTest,
    testing::Values(
        BranchValuesCase {"namesWithDotsAndSlashes", "pallixkit-parent",
                          "branch.feature.pallixkit-parent main\nbranch.release.1.0.pallixkit-parent feature\n"
                          "branch.team/x.pallixkit-parent release.1.0\n",
                          {{QStringLiteral("feature"), QStringLiteral("main")},
                           {QStringLiteral("release.1.0"), QStringLiteral("feature")},
                           {QStringLiteral("team/x"), QStringLiteral("release.1.0")}}},
        BranchValuesCase {"valuesKeepTheirSpaces", "description", "branch.a.description two  words \n",
                          {{QStringLiteral("a"), QStringLiteral("two  words ")}}},
        BranchValuesCase {"bareKeyHasAnEmptyValue", "rebase", "branch.a.rebase\n", {{QStringLiteral("a"), QString()}}},
        BranchValuesCase {"gitPrintsTheVariableInLowerCase", "pushRemote", "branch.a.pushremote origin\n",
                          {{QStringLiteral("a"), QStringLiteral("origin")}}},
        BranchValuesCase {"otherKeysAndBrokenLinesSkipped", "merge",
                          "branch.a.remote origin\nbranch..merge x\nsecond line of a value\n"
                          "branch.b.merge refs/heads/b\n",
                          {{QStringLiteral("b"), QStringLiteral("refs/heads/b")}}},
        BranchValuesCase {"nothing", "merge", "", {}}),
    [](const testing::TestParamInfo<BranchValuesCase>& info) { return std::string(info.param.name); });

TEST(ConfigParser, Arguments)
{
    EXPECT_EQ(ConfigParser::branchValuesArguments(QStringLiteral("pallixkit-parent")),
              (QStringList{QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("--get-regexp"),
                           QStringLiteral("^branch\\..*\\.pallixkit-parent$")}));
    EXPECT_EQ(ConfigParser::branchValuesArguments(QStringLiteral("a.b")).last(), QStringLiteral("^branch\\..*\\.a\\.b$"));
    EXPECT_EQ(ConfigParser::parseValue("value with trailing space \n\n"), QStringLiteral("value with trailing space \n"));
}

}  // namespace
}  // namespace pallix
