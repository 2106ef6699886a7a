#include "ParserTestSupport.h"

#include "Parsers/ConfigParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using Values = QHash<QString, QString>;

TEST(ConfigParser, BranchValues)
{
    struct Case {
        const char* name;
        const char* key;
        const char* output;
        Values expected;
    };
    const Case cases[] = {
        {"names with dots and slashes", "pallixkit-parent",
         "branch.feature.pallixkit-parent main\nbranch.release.1.0.pallixkit-parent feature\n"
         "branch.team/x.pallixkit-parent release.1.0\n",
         {{QStringLiteral("feature"), QStringLiteral("main")},
          {QStringLiteral("release.1.0"), QStringLiteral("feature")},
          {QStringLiteral("team/x"), QStringLiteral("release.1.0")}}},
        {"values keep their spaces", "description", "branch.a.description two  words \n",
         {{QStringLiteral("a"), QStringLiteral("two  words ")}}},
        {"a bare key has an empty value", "rebase", "branch.a.rebase\n", {{QStringLiteral("a"), QString()}}},
        {"git prints the variable in lower case", "pushRemote", "branch.a.pushremote origin\n",
         {{QStringLiteral("a"), QStringLiteral("origin")}}},
        {"other keys and broken lines are skipped", "merge",
         "branch.a.remote origin\nbranch..merge x\nsecond line of a value\nbranch.b.merge refs/heads/b\n",
         {{QStringLiteral("b"), QStringLiteral("refs/heads/b")}}},
        {"nothing", "merge", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigParser::parseBranchValues(QByteArray(c.output), QString::fromLatin1(c.key)), c.expected);
    }
}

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
