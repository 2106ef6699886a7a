#include "ParserTestSupport.h"

#include "Parsers/StashParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

StashEntry stash(int id, const char* message, std::optional<QString> branch)
{
    return StashEntry {id, QString::fromUtf8(message), QStringLiteral("abc%1").arg(id), utc("2024-03-01T09:00:00Z"),
                       branch};
}

TEST(StashParser, ReadsIndexAndBranchFromEachForm)
{
    const QByteArray output = gitBytes(
        "stash@{0}<NUL>abc0<NUL>WIP on main: 1a2b3c4 Fix: the thing<NUL>1709283600<NUL>"
        "stash@{1}<NUL>abc1<NUL>On feature/x-\xc3\xa9: my note<NUL>1709283600<NUL>"
        "stash@{2}<NUL>abc2<NUL>WIP on (no branch): 1a2b3c4 detached<NUL>1709283600<NUL>"
        "stash@{3}<NUL>abc3<NUL>autostash<NUL>1709283600<NUL>"
        "stash@{4}<NUL>abc4<NUL>On : empty<NUL>1709283600<NUL>"
        "stash@{15}<NUL>abc15<NUL>Only mentions On main: later<NUL>1709283600<NUL>");

    const QList<StashEntry> expected {
        stash(0, "WIP on main: 1a2b3c4 Fix: the thing", QStringLiteral("main")),
        stash(1, "On feature/x-\xc3\xa9: my note", QString::fromUtf8("feature/x-\xc3\xa9")),
        stash(2, "WIP on (no branch): 1a2b3c4 detached", QStringLiteral("(no branch)")),
        stash(3, "autostash", std::nullopt),
        stash(4, "On : empty", std::nullopt),
        stash(15, "Only mentions On main: later", std::nullopt),
    };
    EXPECT_EQ(StashParser::parse(output), expected);
}

TEST(StashParser, SkipsLinesWithoutIndexHashOrDate)
{
    const QByteArray output = gitBytes(
        "stash@{x}<NUL>abc<NUL>On main: a<NUL>1709283600<NUL>"
        "refs/stash<NUL>abc<NUL>On main: b<NUL>1709283600<NUL>"
        "stash@{1}<NUL><NUL>On main: c<NUL>1709283600<NUL>"
        "stash@{2}<NUL>abc<NUL>On main: d<NUL>yesterday<NUL>"
        "stash@{3}<NUL>abc<NUL>On main: e<NUL>");

    EXPECT_TRUE(StashParser::parse(output).isEmpty());
}

}  // namespace
}  // namespace pallix
