// The working-tree commands of pallix-cli against the same change made by
// git on a twin repository.
#include "CLI/WriteCommandComparison.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

const QByteArray patch = "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-1\n+patched\n";

// Two commits; then a.txt changed and staged, b.txt changed, c.txt deleted,
// untracked files at the root and in a folder, an ignored build folder, a
// patch file, and docs/ holding one tracked file.
void changes(TempRepo& repo)
{
    repo.writeFile(QStringLiteral("a.txt"), "1\n");
    repo.writeFile(QStringLiteral("b.txt"), "b\n");
    repo.writeFile(QStringLiteral("c.txt"), "c\n");
    repo.writeFile(QStringLiteral("docs/readme"), "r\n");
    repo.writeFile(QStringLiteral(".gitignore"), "/build/\n*.patch\n");
    repo.commit(QStringLiteral("one"));
    repo.commitFile(QStringLiteral("b.txt"), "b2\n", QStringLiteral("two"));
    repo.writeFile(QStringLiteral("a.txt"), "staged\n");
    repo.git(words("add a.txt"));
    repo.writeFile(QStringLiteral("b.txt"), "unstaged\n");
    QFile::remove(repo.filePath(QStringLiteral("c.txt")));
    repo.writeFile(QStringLiteral("u.txt"), "u\n");
    repo.writeFile(QStringLiteral("new/u2.txt"), "u2\n");
    repo.writeFile(QStringLiteral("build/out.o"), "o\n");
    repo.writeFile(QStringLiteral("p.patch"), patch);
}

void clean(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repo.writeFile(QStringLiteral("p.patch"), patch);
}

// main changed f.txt; side changed it differently; the merge stopped.
void conflicted(TempRepo& repo)
{
    repo.makeConflictingBranches();
    repo.gitUnchecked(words("merge side"));
}

}  // namespace

TEST(WorkingTreeCommands, SameStateAsGit)
{
    const SameAsGit cases[] = {
        {"stage paths", &changes, words("stage b.txt c.txt u.txt"), {words("add -- b.txt c.txt u.txt")}},
        {"stage everything", &changes, words("stage --all"), {words("add -A")}},
        {"unstage a path", &changes, words("unstage a.txt"), {words("restore --staged a.txt")}},
        {"unstage before the first commit",
         [](TempRepo& repo) {
             repo.writeFile(QStringLiteral("a.txt"), "a\n");
             repo.writeFile(QStringLiteral("b.txt"), "b\n");
             repo.git(words("add a.txt b.txt"));
         },
         words("unstage a.txt"), {words("rm --cached --quiet a.txt")}},
        {"unstage everything", &changes, words("unstage --all"), {words("reset --quiet")}},
        {"discard tracked and untracked files together", &changes, words("discard a.txt b.txt c.txt u.txt new/u2.txt"),
         {words("checkout HEAD -- a.txt b.txt c.txt"), words("clean -f -q -- u.txt new/u2.txt")}},
        {"discard a new folder", &changes, words("discard new"), {words("clean -f -q -- new/u2.txt")}},
        {"discard a file taken out of the index",
         [](TempRepo& repo) {
             changes(repo);
             repo.git(words("rm --cached --quiet b.txt"));
         },
         words("discard b.txt"), {words("checkout HEAD -- b.txt")}},
        {"discard a name holding a wildcard",
         [](TempRepo& repo) {
             changes(repo);
             repo.writeFile(QStringLiteral("u*.txt"), "star\n");
         },
         {QStringLiteral("discard"), QStringLiteral("u*.txt")}, {{QStringLiteral("clean"), QStringLiteral("-f"),
                                                                 QStringLiteral("-q"), QStringLiteral("--"),
                                                                 QStringLiteral(":(literal)u*.txt")}}},
        {"apply a patch file", &clean, words("apply-patch p.patch"), {words("apply p.patch")}},
        {"apply a patch file to the index too", &clean, words("apply-patch p.patch --index"), {words("apply --index p.patch")}},
        {"stage a patch text", &clean, words("apply-patch --stdin --cached"), {words("apply --cached -")}, patch},
        {"stop tracking", &changes, words("stop-tracking docs"), {words("rm --cached -r --quiet docs")}},
        {"move a tracked file", &changes, words("move b.txt docs/b.txt"), {words("mv b.txt docs/b.txt")}},
        {"restore from a commit", &changes, words("restore b.txt --from HEAD~1"), {words("restore --source=HEAD~1 b.txt")}},
        {"clean files", &changes, words("clean"), {words("clean -f -q")}},
        {"clean files and folders", &changes, words("clean --dirs"), {words("clean -f -d -q")}},
        {"reset soft", &changes, words("reset HEAD~1 --soft"), {words("reset --soft HEAD~1")}},
        {"reset mixed", &changes, words("reset HEAD~1"), {words("reset --quiet HEAD~1")}},
        {"reset hard", &changes, words("reset HEAD~1 --hard"), {words("reset --hard --quiet HEAD~1")}},
        {"take our side", &conflicted, words("conflict ours f.txt"), {words("checkout --ours f.txt"), words("add f.txt")}},
        {"take their side", &conflicted, words("conflict theirs f.txt"), {words("checkout --theirs f.txt"), words("add f.txt")}},
        {"mark resolved", &conflicted, words("conflict resolve f.txt"), {words("add f.txt")}},
    };
    for (const SameAsGit& testCase : cases)
        expectSameAsGit(testCase);
}

TEST(WorkingTreeCommands, RefusalsCarryTheirSentences)
{
    const Refused cases[] = {
        {"taking a side of a file that is not in conflict",
         [](TempRepo& repo) {
             repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
             conflicted(repo);
         },
         words("conflict theirs g.txt"), QStringLiteral("Path 'g.txt' is not in conflict")},
        {"taking a side of a changed file that is not in conflict",
         [](TempRepo& repo) {
             repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
             conflicted(repo);
             repo.writeFile(QStringLiteral("g.txt"), "local\n");
         },
         words("conflict ours g.txt"), QStringLiteral("Path 'g.txt' is not in conflict")},
        {"showing a file that is not in conflict",
         [](TempRepo& repo) {
             repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
             conflicted(repo);
         },
         words("conflict show g.txt"), QStringLiteral("'g.txt' has no conflict to show.")},
        {"moving onto an existing file", &changes, words("move b.txt docs/readme"), QStringLiteral("“readme” already exists.")},
        {"a patch that does not apply",
         [](TempRepo& repo) {
             clean(repo);
             repo.writeFile(QStringLiteral("a.txt"), "other\n");
         },
         words("apply-patch p.patch --check"),
         QStringLiteral("Failed to apply patch: error: patch failed: a.txt:1\nerror: a.txt: patch does not apply")},
    };
    for (const Refused& testCase : cases)
        expectRefused(testCase);
}

TEST(WorkingTreeCommands, IgnoreWritesRulesGitFollows)
{
    TempRepo repo;
    changes(repo);
    repo.writeFile(QStringLiteral("x.log"), "x\n");
    repo.writeFile(QStringLiteral("odd *name"), "x\n");
    repo.writeFile(QStringLiteral("odd xname"), "x\n");
    EXPECT_EQ(cliIn(repo, words("ignore *.log")).status, 0);
    EXPECT_EQ(cliIn(repo, {QStringLiteral("ignore"), QStringLiteral("--local"), QStringLiteral("--paths"),
                           QStringLiteral("odd *name")}).status, 0);
    // x.log and "odd *name" are ignored now; "odd xname", which a bare
    // "odd *name" pattern would match, is not.
    EXPECT_EQ(QString::fromUtf8(repo.git(words("status --porcelain -uall"))),
              QStringLiteral(" M .gitignore\nM  a.txt\n M b.txt\n D c.txt\n?? new/u2.txt\n?? \"odd xname\"\n?? u.txt\n"));
}

TEST(WorkingTreeCommands, ConflictShowPrintsBothSides)
{
    TempRepo repo;
    conflicted(repo);
    const CliRun run = cliIn(repo, words("--json conflict show f.txt"));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object(),
              (QJsonObject{{QStringLiteral("ours"), QStringLiteral("main\n")}, {QStringLiteral("theirs"), QStringLiteral("side\n")}}));
}

// After "--" every word is a name, even one that looks like an option.
TEST(WorkingTreeCommands, WordsAfterTheSeparatorAreNames)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("first"));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.writeFile(QStringLiteral("--all"), "x\n");
    const CliRun run = cliIn(repo, QStringList{QStringLiteral("stage"), QStringLiteral("--"), QStringLiteral("--all")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}), "--all\n");
}
