#include "ParserTestSupport.h"

#include "Parsers/SubmoduleParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using State = SubmoduleInfo::State;

SubmoduleInfo submodule(const char* name, const char* path, std::optional<QString> url, std::optional<QString> sha,
                        State state)
{
    return SubmoduleInfo {QString::fromUtf8(name), QString::fromUtf8(path), url, sha, state};
}

const QString shaA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString shaB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString zeros = QStringLiteral("0000000000000000000000000000000000000000");

TEST(SubmoduleParser, JoinsDeclarationsWithStatusByPath)
{
    const QByteArray gitmodules =
        "[core]\n"
        "\tpath = not-a-submodule\n"
        "[submodule \"libs/core\"]\n"
        "\tpath = libs/core\n"
        "\turl = https://example.com/core.git\n"
        "[submodule \"docs\"]\n"
        "\tPath = docs\n"
        "\turl = ../docs.git ; relative\n"
        "# a comment\n"
        "[submodule \"new\"]\n"
        "\tpath = vendor/new\n"
        "\turl = git@example.com:new.git\n"
        "[submodule \"merge\"]\n"
        "\tpath = merge\n"
        "[submodule \"declared only\"]\n"
        "\tpath = gone\n"
        "[submodule \"no path\"]\n"
        "\turl = x\n";
    const QByteArray status =
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa docs (heads/main)\n"
        "+bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb libs/core (v1.2-3-gbbbbbbb)\n"
        "U0000000000000000000000000000000000000000 merge\n"
        "-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa vendor/new\n"
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa undeclared (heads/main)\n";

    const QList<SubmoduleInfo> expected {
        submodule("libs/core", "libs/core", QStringLiteral("https://example.com/core.git"), shaB, State::modified),
        submodule("docs", "docs", QStringLiteral("../docs.git"), shaA, State::upToDate),
        submodule("new", "vendor/new", QStringLiteral("git@example.com:new.git"), shaA, State::uninitialized),
        submodule("merge", "merge", std::nullopt, zeros, State::conflicted),
        submodule("declared only", "gone", std::nullopt, std::nullopt, State::uninitialized),
    };
    EXPECT_EQ(SubmoduleParser::parse(gitmodules, status), expected);
}

// git writes such paths escaped in .gitmodules and raw in its status output.
TEST(SubmoduleParser, PathsAsOnDisk)
{
    const QByteArray gitmodules =
        "[submodule \"a b\"]\n\tpath = a b\n"
        "[submodule \"tab\"]\n\tpath = ta\\tb\n"
        "[submodule \"q\\\"uote\"]\n\tpath = q\\\"uote\n"
        "[submodule \"nl\"]\n\tpath = nl\\nx\n"
        "[submodule \"\xc3\xa9 (x)\"]\n\tpath = \xc3\xa9 (x)\n"
        "[submodule \"e\"]\n\tpath = \xc3\xa9\n"
        "[submodule \"quoted\"]\n\tpath = \"  padded;#\"  \n"
        "[submodule \"-dash\"]\n\tpath = -dash\n";
    const QByteArray status =
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa   padded;# (heads/main)\n"
        "-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb -dash\n"
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa a b (heads/main)\n"
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa nl\nx (heads/main)\n"
        "+bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb q\"uote (heads/main)\n"
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa ta\tb (heads/main)\n"
        "-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb \xc3\xa9\n"
        " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \xc3\xa9 (x) (heads/main)\n";

    const QList<SubmoduleInfo> expected {
        submodule("a b", "a b", std::nullopt, shaA, State::upToDate),
        submodule("tab", "ta\tb", std::nullopt, shaA, State::upToDate),
        submodule("q\"uote", "q\"uote", std::nullopt, shaB, State::modified),
        submodule("nl", "nl\nx", std::nullopt, shaA, State::upToDate),
        submodule("\xc3\xa9 (x)", "\xc3\xa9 (x)", std::nullopt, shaA, State::upToDate),
        submodule("e", "\xc3\xa9", std::nullopt, shaB, State::uninitialized),
        submodule("quoted", "  padded;#", std::nullopt, shaA, State::upToDate),
        submodule("-dash", "-dash", std::nullopt, shaB, State::uninitialized),
    };
    EXPECT_EQ(SubmoduleParser::parse(gitmodules, status), expected);
}

// Only gitlink entries are submodules; a path holding a tab or newline stays whole.
TEST(SubmoduleParser, SubmodulePathsFromTheIndex)
{
    const QByteArray entries = QByteArray("100644 ") + shaA.toLatin1() + " 0\tlib.txt" + '\0' + "160000 "
                               + shaB.toLatin1() + " 0\tlib" + '\0' + "120000 " + shaA.toLatin1() + " 0\tlink"
                               + '\0' + "160000 " + shaB.toLatin1() + " 0\tva\tn\ndor" + '\0';
    EXPECT_EQ(SubmoduleParser::parseSubmodulePaths(entries), (QStringList{QStringLiteral("lib"), QStringLiteral("va\tn\ndor")}));
    EXPECT_TRUE(SubmoduleParser::parseSubmodulePaths(QByteArray()).isEmpty());
}

// git's own rule: no ".." component, with either separator, and not empty.
TEST(SubmoduleParser, NamesGitTakes)
{
    for (const char* name : {"lib", "libs/lib", "..lib", "lib..", "a/..b/c", "./lib"})
        EXPECT_TRUE(SubmoduleParser::isValidName(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "..", "../lib", "evil/../lib", "evil/..", "evil\\..\\lib"})
        EXPECT_FALSE(SubmoduleParser::isValidName(QString::fromUtf8(name))) << name;
}

}  // namespace
}  // namespace pallix
