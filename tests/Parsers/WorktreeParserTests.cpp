#include "ParserTestSupport.h"

#include "Parsers/WorktreeParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

WorktreeInfo worktree(const char* path, std::optional<QString> branch, const char* sha, bool isMain = false)
{
    return WorktreeInfo {QString::fromUtf8(path), branch, QString::fromLatin1(sha), isMain, false, false};
}

WorktreeInfo locked(WorktreeInfo w)
{
    w.isLocked = true;
    return w;
}

WorktreeInfo prunable(WorktreeInfo w)
{
    w.isPrunable = true;
    return w;
}

struct WorktreeCase {
    const char* name;
    const char* output;  // worktree list --porcelain -z
    QList<WorktreeInfo> expected;
};

void PrintTo(const WorktreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class WorktreeParserTest : public testing::TestWithParam<WorktreeCase> {};

TEST_P(WorktreeParserTest, Parses)
{
    EXPECT_EQ(WorktreeParser::parse(gitBytes(GetParam().output)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorktreeParserTest,
    testing::Values(
        WorktreeCase {"empty", "", {}},
        WorktreeCase {"mainLinkedDetachedLockedPrunable",
                      "worktree /src/app<NUL>HEAD aaa<NUL>branch refs/heads/main<NUL><NUL>"
                      "worktree /src/app-feature<NUL>HEAD bbb<NUL>branch refs/heads/feature/x<NUL>locked<NUL><NUL>"
                      "worktree /src/app-detached<NUL>HEAD ccc<NUL>detached<NUL>locked why\nnot<NUL><NUL>"
                      "worktree /gone<NUL>HEAD ddd<NUL>branch refs/heads/old<NUL>"
                      "prunable gitdir file points to non-existent location<NUL><NUL>",
                      {worktree("/src/app", QStringLiteral("main"), "aaa", true),
                       locked(worktree("/src/app-feature", QStringLiteral("feature/x"), "bbb")),
                       locked(worktree("/src/app-detached", std::nullopt, "ccc")),
                       prunable(worktree("/gone", QStringLiteral("old"), "ddd"))}},
        WorktreeCase {"pathsAsOnDisk",
                      "worktree /src/a b<NUL>HEAD aaa<NUL>detached<NUL><NUL>"
                      "worktree /src/new\nline \"q\"\t\xc3\xa9<NUL>HEAD bbb<NUL>branch refs/heads/x<NUL><NUL>",
                      {worktree("/src/a b", std::nullopt, "aaa", true),
                       worktree("/src/new\nline \"q\"\t\xc3\xa9", QStringLiteral("x"), "bbb")}},
        WorktreeCase {"bareMainAndUnterminatedLastBlock",
                      "worktree /srv/repo.git<NUL>bare<NUL><NUL>"
                      "worktree /src/wt<NUL>HEAD aaa<NUL>branch refs/heads/main",
                      {worktree("/srv/repo.git", std::nullopt, "", true),
                       worktree("/src/wt", QStringLiteral("main"), "aaa")}},
        WorktreeCase {"blocksWithoutSeparatorOrPath",
                      "HEAD zzz<NUL><NUL>"
                      "worktree /one<NUL>HEAD aaa<NUL>worktree /two<NUL>HEAD bbb<NUL><NUL>",
                      {worktree("/one", std::nullopt, "aaa", true), worktree("/two", std::nullopt, "bbb")}}),
    [](const testing::TestParamInfo<WorktreeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
