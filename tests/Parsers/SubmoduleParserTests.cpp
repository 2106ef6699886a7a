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

}  // namespace
}  // namespace pallix
