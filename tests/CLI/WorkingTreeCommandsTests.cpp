// The working-tree commands of pallix-cli against the same change made by
// git on a twin repository.
#include "CLI/WriteCommandComparison.h"
#include "Core/LosslessUtf8.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace pallix;
using namespace pallix::test;

namespace {

// Replaces the single line "1" of a.txt with "patched", so it applies only where a.txt holds
// exactly "1\n".
const QByteArray patch = "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-1\n+patched\n";

// Two commits; then a.txt changed and staged, b.txt changed, c.txt deleted,
// untracked files at the root and in a folder, an ignored build folder, a
// patch file, and docs/ holding one tracked file.
void changes(TempRepo& repo)
{
    // All five files go into commit "one"; .gitignore is included, so build/ and p.patch are
    // ignored in every case that uses this setup.
    repo.writeFile(QStringLiteral("a.txt"), "1\n");
    repo.writeFile(QStringLiteral("b.txt"), "b\n");
    repo.writeFile(QStringLiteral("c.txt"), "c\n");
    repo.writeFile(QStringLiteral("docs/readme"), "r\n");
    repo.writeFile(QStringLiteral(".gitignore"), "/build/\n*.patch\n");
    repo.commit(QStringLiteral("one"));
    // b.txt differs between the two commits, so the cases restoring from or resetting to HEAD~1
    // have something to change.
    repo.commitFile(QStringLiteral("b.txt"), "b2\n", QStringLiteral("two"));
    repo.writeFile(QStringLiteral("a.txt"), "staged\n");
    // a.txt is staged and b.txt below is left unstaged, so stage, unstage and discard each find
    // both kinds of change.
    repo.git(words("add a.txt"));
    repo.writeFile(QStringLiteral("b.txt"), "unstaged\n");
    // The deletion of c.txt is not staged; "stage" and "discard" of c.txt must act on a missing
    // file.
    QFile::remove(repo.filePath(QStringLiteral("c.txt")));
    repo.writeFile(QStringLiteral("u.txt"), "u\n");
    repo.writeFile(QStringLiteral("new/u2.txt"), "u2\n");
    repo.writeFile(QStringLiteral("build/out.o"), "o\n");
    repo.writeFile(QStringLiteral("p.patch"), patch);
}

// a.txt holds "1\n" to match the patch; with no .gitignore here, p.patch stays untracked.
void clean(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repo.writeFile(QStringLiteral("p.patch"), patch);
}

// main changed f.txt; side changed it differently; the merge stopped.
void conflicted(TempRepo& repo)
{
    // gitUnchecked because the merge exits with an error when it stops on the conflict.
    repo.makeConflictingBranches();
    repo.gitUnchecked(words("merge side"));
}

// Each case is run on twin repositories by expectSameAsGit: the setup runs on both, the pallix-cli
// command runs on one and the git commands on the other, with the optional last field as standard
// input; the states must then match, and differ from before. For example, "discard" of tracked and
// untracked names together must equal a checkout followed by a clean.
const SameAsGit sameAsGit[] = {
    {"stage paths", &changes, words("stage b.txt c.txt u.txt"), {words("add -- b.txt c.txt u.txt")}},
    {"stage everything", &changes, words("stage --all"), {words("add -A")}},
    {"unstage a path", &changes, words("unstage a.txt"), {words("restore --staged a.txt")}},
    {"unstage before the first commit",
     [](TempRepo& repo) {
         // Nothing is committed, so there is no HEAD and the git equivalent is `rm --cached`
         // rather than `restore --staged`.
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
         // b.txt stays in HEAD and on disk but leaves the index, so discarding it must bring it
         // back from HEAD.
         repo.git(words("rm --cached --quiet b.txt"));
     },
     words("discard b.txt"), {words("checkout HEAD -- b.txt")}},
    {"discard a name holding a wildcard",
     [](TempRepo& repo) {
         changes(repo);
         // A file literally named "u*.txt" next to u.txt; the git side uses a literal pathspec, so
         // u.txt must survive the discard.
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

// Each case must exit with status 1, print exactly its sentence, and leave the repository state as
// it was before the command.
const Refused refusals[] = {
    {"taking a side of a file that is not in conflict",
     [](TempRepo& repo) {
         // g.txt is tracked before the merge starts and untouched by it, so it is in the index but
         // not in conflict.
         repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
         conflicted(repo);
     },
     words("conflict theirs g.txt"), QStringLiteral("Path 'g.txt' is not in conflict")},
    {"taking a side of a changed file that is not in conflict",
     [](TempRepo& repo) {
         repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
         conflicted(repo);
         // A local edit does not make g.txt conflicted; the command must still refuse it.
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
         // a.txt no longer holds "1", so the patch cannot apply; the sentence includes git's own
         // error text.
         repo.writeFile(QStringLiteral("a.txt"), "other\n");
     },
     words("apply-patch p.patch --check"),
     QStringLiteral("Failed to apply patch: error: patch failed: a.txt:1\nerror: a.txt: patch does not apply")},
};

}  // namespace

// Test names come from PrintTo, which prints each case's description through testNameOf.
INSTANTIATE_TEST_SUITE_P(WorkingTreeCommands, SameAsGitTest, testing::ValuesIn(sameAsGit),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(WorkingTreeCommands, RefusedTest, testing::ValuesIn(refusals),
                         testing::PrintToStringParamName());

TEST(WorkingTreeCommands, IgnoreWritesRulesGitFollows)
{
    TempRepo repo;
    changes(repo);
    repo.writeFile(QStringLiteral("x.log"), "x\n");
    repo.writeFile(QStringLiteral("odd *name"), "x\n");
    repo.writeFile(QStringLiteral("odd xname"), "x\n");
    // A plain pattern goes into .gitignore, which shows as modified in the expected status.
    EXPECT_EQ(cliIn(repo, words("ignore *.log")).status, 0);
    // With `--local` the rule is not written to .gitignore; with `--paths` the name is matched as
    // that one path, so its `*` does not act as a wildcard.
    EXPECT_EQ(cliIn(repo, {QStringLiteral("ignore"), QStringLiteral("--local"), QStringLiteral("--paths"),
                           QStringLiteral("odd *name")}).status, 0);
    // x.log and "odd *name" are ignored now; "odd xname", which a bare
    // "odd *name" pattern would match, is not.
    EXPECT_EQ(QString::fromUtf8(repo.git(words("status --porcelain -uall"))),
              QStringLiteral(" M .gitignore\nM  a.txt\n M b.txt\n D c.txt\n?? new/u2.txt\n?? \"odd xname\"\n?? u.txt\n"));
}

// After the stopped merge, `conflict show` must give main's and side's content of f.txt as the
// JSON fields "ours" and "theirs".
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
    // a.txt is also changed, so staging the separate option `--all` would stage it too; only the
    // file named "--all" must end up staged.
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("first"));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.writeFile(QStringLiteral("--all"), "x\n");
    const CliRun run = cliIn(repo, QStringList{QStringLiteral("stage"), QStringLiteral("--"), QStringLiteral("--all")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}), "--all\n");
}

namespace {

void writeByteNamedFile(const TempRepo& repo, const QByteArray& name, const QByteArray& content)
{
    // The name is joined as raw bytes and opened with fopen, so it reaches the file system without
    // passing through a QString.
    const QByteArray path = QFile::encodeName(repo.path()) + '/' + name;
    std::FILE* file = std::fopen(path.constData(), "wb");
    // ASSERT_NE in a void function returns early, leaving the calling test to go on without that
    // file.
    ASSERT_NE(file, nullptr);
    std::fwrite(content.constData(), 1, size_t(content.size()), file);
    std::fclose(file);
}

}  // namespace

// Names that are not UTF-8 stay apart from each other and from a name holding
// U+FFFD itself, and each one given back to pallix-cli acts on that file only.
TEST(WorkingTreeCommands, NamesThatAreNotUtf8AreKeptExact)
{
    TempRepo repo;
    // Three names that differ only in their bytes before ".txt"; the third is valid UTF-8 while
    // the others are not.
    const QList<QByteArray> names = {"caf\xe9.txt", "caf\xff.txt", "caf\xef\xbf\xbd.txt"};
    for (const QByteArray& name : names)
        writeByteNamedFile(repo, name, "1\n");
    repo.commit(QStringLiteral("three look-alikes"));
    // All three files are rewritten after the commit, so each shows as modified in the status.
    for (const QByteArray& name : names)
        writeByteNamedFile(repo, name, "2\n");

    const CliRun status = cliIn(repo, {QStringLiteral("--json"), QStringLiteral("status")});
    ASSERT_EQ(status.status, 0) << status.err.toStdString();
    // In JSON each byte that is not valid UTF-8 is expected as its own escaped code, which keeps
    // the first two names distinct from each other and from the third.
    EXPECT_TRUE(status.out.contains("\"caf\\udce9.txt\"")) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains("\"caf\\udcff.txt\"")) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains("\"caf\xef\xbf\xbd.txt\"")) << status.out.toStdString();

    const CliRun table = cliIn(repo, {QStringLiteral("status")});
    // The plain table is expected to print the name's original bytes.
    EXPECT_TRUE(table.out.contains("caf\xe9.txt")) << table.out.toStdString();

    // LosslessUtf8::decode gives the QString form of a raw name for use as an argument; the checks
    // below show that each command reached only its own file.
    const CliRun discard = cliIn(repo, {QStringLiteral("discard"), LosslessUtf8::decode("caf\xe9.txt")});
    ASSERT_EQ(discard.status, 0) << discard.err.toStdString();
    const CliRun stage = cliIn(repo, {QStringLiteral("stage"), LosslessUtf8::decode("caf\xff.txt")});
    ASSERT_EQ(stage.status, 0) << stage.err.toStdString();

    // After the discard and the stage, only the third file is still changed on disk and only the
    // second is staged; -z keeps git from quoting the names.
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z")}),
              QByteArray("caf\xef\xbf\xbd.txt") + '\0');
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("-z")}),
              QByteArray("caf\xff.txt") + '\0');
}
