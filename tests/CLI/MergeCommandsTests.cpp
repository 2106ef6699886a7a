// merge, rebase, cherry-pick, revert, continue, abort and bisect through
// pallix-cli, against git's own commands on a twin repository, including the
// stops on a conflict and what continuing or aborting them does.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

// Message the CLI must give for each of the four operations that stop on a conflict.
const QString conflicts = QStringLiteral("There are conflicts to resolve. Fix the conflicted files, then continue.");

// main and side each add a file of their own after "base".
void forked(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("f.txt"), "base\n", QStringLiteral("base"));
    repo.createBranch(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("m.txt"), "main\n", QStringLiteral("on main"));
    repo.commitFileOn(QStringLiteral("side"), QStringLiteral("s.txt"), "side\n", QStringLiteral("on side"));
}

// main and side both change the one line of f.txt.
void conflicting(TempRepo& repo)
{
    repo.makeConflictingBranches();
}

// `conflicting`, stopped in `operation` by git, and with the conflict resolved
// when `resolve` is set.
std::function<void(TempRepo&)> stopped(const QStringList& operation, bool resolve)
{
    // Captures by value because the std::function lives in the static tables below and runs after
    // stopped has returned. gitUnchecked is used because git exits non-zero when it stops on the
    // conflict.
    return [operation, resolve](TempRepo& repo) {
        conflicting(repo);
        repo.gitUnchecked(operation);
        // Resolving means writing f.txt and staging it, which continue needs; otherwise the
        // conflicted file stays as git left it.
        if (resolve) {
            repo.writeFile(QStringLiteral("f.txt"), "resolved\n");
            repo.git(words("add f.txt"));
        }
    };
}

// Five commits changing n.txt, and a bisect started; with HEAD marked bad
// from `marks` 1 on, and the first commit good from 2 on.
std::function<void(TempRepo&)> bisecting(int marks)
{
    // Counting back from c5, main~4 reaches c1. With marks 2, c1 is good and c5 is bad, so git has
    // a range to bisect.
    return [marks](TempRepo& repo) {
        for (int i = 1; i <= 5; ++i)
            repo.commitFile(QStringLiteral("n.txt"), QByteArray::number(i), QStringLiteral("c%1").arg(i));
        repo.git(words("bisect start"));
        if (marks >= 1)
            repo.git(words("bisect bad"));
        if (marks >= 2)
            repo.git(words("bisect good main~4"));
    };
}

// Each row pairs a setup, the CLI's arguments and the git commands run on the twin. git gets
// --no-edit or core.editor=true, the editor being the true command, which exits at once, so no
// command waits for a message editor.
const SameAsGit sameAsGit[] = {
    {"merge", &forked, words("merge side"), {words("merge side")}},
    {"rebase", &forked, words("rebase side"), {words("rebase side")}},
    {"cherry-pick", &forked, words("cherry-pick side"), {words("cherry-pick side")}},
    {"revert", &forked, words("revert HEAD"), {words("revert --no-edit HEAD")}},
    {"continue a merge", stopped(words("merge side"), true), words("continue"),
     {words("-c core.editor=true merge --continue")}},
    {"continue a rebase", stopped(words("rebase side"), true), words("continue"),
     {words("-c core.editor=true rebase --continue")}},
    {"continue a cherry-pick", stopped(words("cherry-pick side"), true), words("continue"),
     {words("-c core.editor=true cherry-pick --continue")}},
    {"continue a revert", stopped(words("revert --no-edit HEAD~1"), true), words("continue"),
     {words("-c core.editor=true revert --continue")}},
    {"abort a merge", stopped(words("merge side"), false), words("abort"), {words("merge --abort")}},
    {"abort a rebase", stopped(words("rebase side"), false), words("abort"), {words("rebase --abort")}},
    {"abort a cherry-pick", stopped(words("cherry-pick side"), false), words("abort"),
     {words("cherry-pick --abort")}},
    {"abort a revert", stopped(words("revert --no-edit HEAD~1"), false), words("abort"), {words("revert --abort")}},
    {"bisect bad", bisecting(0), words("bisect bad"), {words("bisect bad")}},
    {"bisect good", bisecting(1), words("bisect good main~4"), {words("bisect good main~4")}},
    {"bisect bad at a commit", bisecting(2), words("bisect bad main~1"), {words("bisect bad main~1")}},
    {"bisect reset", bisecting(2), words("bisect reset"), {words("bisect reset")}},
    {"abort a bisect", bisecting(2), words("abort"), {words("bisect reset")}},
};

// Rows where the CLI must stop with the given message. Only the four conflict rows also run git's
// command on the twin. The last row's "--" makes --no-verify a branch name, which must be reported
// missing rather than taken as an option.
const StopsLikeGit stops[] = {
    {"merge", &conflicting, words("merge side"), {words("merge side")}, conflicts},
    {"rebase", &conflicting, words("rebase side"), {words("rebase side")}, conflicts},
    {"cherry-pick", &conflicting, words("cherry-pick side"), {words("cherry-pick side")}, conflicts},
    {"revert", &conflicting, words("revert HEAD~1"), {words("revert --no-edit HEAD~1")}, conflicts},
    {"continue before resolving", stopped(words("merge side"), false), words("continue"), {},
     QStringLiteral("Committing is not possible because you have unmerged files.\n"
                    "Exiting because of an unresolved conflict.")},
    {"continue with nothing in progress", &forked, words("continue"), {},
     QStringLiteral("Nothing to continue: no merge, rebase, cherry-pick or revert is in progress.")},
    {"abort with nothing in progress", &forked, words("abort"), {},
     QStringLiteral("Nothing to abort: no merge, rebase, cherry-pick, revert or bisect is in progress.")},
    {"merge of an option", &forked, QStringList{QStringLiteral("merge"), QStringLiteral("--"),
                                                QStringLiteral("--no-verify")},
     {}, QStringLiteral("Branch '--no-verify' not found.")},
};

}  // namespace

// PrintToStringParamName names each instance by how its row prints.
INSTANTIATE_TEST_SUITE_P(MergeCommands, SameAsGitTest, testing::ValuesIn(sameAsGit), testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(MergeCommands, StopsLikeGitTest, testing::ValuesIn(stops), testing::PrintToStringParamName());

// bisect start with --json must report the bisect state. After HEAD is marked bad, the CLI's
// bisect log must equal git's and name HEAD in its bad line.
TEST(MergeCommands, BisectStartAndLog)
{
    TempRepo repo;
    for (int i = 1; i <= 3; ++i)
        repo.commitFile(QStringLiteral("n.txt"), QByteArray::number(i), QStringLiteral("c%1").arg(i));
    const CliRun started = cliIn(repo, words("--json bisect start"));
    ASSERT_EQ(started.status, 0) << started.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(started.out).object().value(QStringLiteral("repositoryState")).toString(),
              QStringLiteral("bisect"));
    ASSERT_EQ(cliIn(repo, words("bisect bad")).status, 0);
    const CliRun log = cliIn(repo, words("bisect log"));
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log.outText(), QString::fromUtf8(repo.git(words("bisect log"))));
    EXPECT_TRUE(log.outText().contains(QStringLiteral("git bisect bad ") + repo.head()));
}
