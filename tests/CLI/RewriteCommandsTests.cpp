// reword, squash, drop and rebase-interactive through pallix-cli, against
// git's own interactive rebase (its todo edited by sed) on a twin repository:
// on the first commit, on a merge-free range and next to a merge.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace pallix;
using namespace pallix::test;

namespace {

// c1 to c4, each adding its own file.
void linear(TempRepo& repo)
{
    // Each commit adds a separate file, so no rewrite of this history can conflict. c1 is the
    // root: main~3 and HEAD~3 both name c1, and HEAD is c4.
    for (int i = 1; i <= 4; ++i)
        repo.commitFile(QStringLiteral("f%1.txt").arg(i), "x\n", QStringLiteral("c%1").arg(i));
}

// base, b1 and b2 on main, "s" on side; side merged into main; then "after":
// HEAD~1 is the merge, HEAD~2 is b2, HEAD~3 b1, HEAD~4 base.
void merged(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("base.txt"), "x\n", QStringLiteral("base"));
    repo.createBranch(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("b1.txt"), "x\n", QStringLiteral("b1"));
    repo.commitFile(QStringLiteral("b2.txt"), "x\n", QStringLiteral("b2"));
    repo.commitFileOn(QStringLiteral("side"), QStringLiteral("s.txt"), "x\n", QStringLiteral("s"));
    repo.git(words("merge --quiet --no-edit side"));
    repo.commitFile(QStringLiteral("after.txt"), "x\n", QStringLiteral("after"));
}

// f.txt reads "base", then "one", then "two": each commit builds on the last.
void dependent(TempRepo& repo)
{
    // Every commit rewrites the same single line of f.txt. Dropping "one", or replaying "two"
    // before it, therefore cannot apply cleanly.
    repo.commitFile(QStringLiteral("f.txt"), "base\n", QStringLiteral("base"));
    repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("one"));
    repo.commitFile(QStringLiteral("f.txt"), "two\n", QStringLiteral("two"));
}

// git's interactive rebase with its todo edited by `sed` and then `tail`.
QList<QStringList> gitRebase(const QString& sed, const QStringList& tail, bool noEditor = false)
{
    QStringList arguments{QStringLiteral("-c"), QStringLiteral("sequence.editor=sed -i ") + sed};
    // `true` exits at once without editing, so the combined message that git proposes for squash
    // steps is kept as it stands.
    if (noEditor)
        arguments << QStringLiteral("-c") << QStringLiteral("core.editor=true");
    arguments << QStringLiteral("rebase") << QStringLiteral("-i");
    // The result is a single git command; `tail` supplies what follows `rebase -i`, such as the
    // upstream, --root or --rebase-merges.
    return {arguments + tail};
}

QString amendTo(const char* subject, const char* message)
{
    return QStringLiteral("-e '/ %1$/a exec git commit --amend -q -m \"%2\"'")
        .arg(QString::fromUtf8(subject), QString::fromUtf8(message));
}

// Swaps the leading "pick" on the matching line for `verb`. For example, retag("c3", "fixup")
// turns "pick <hash> c3" into "fixup <hash> c3", which folds c3 into the commit on the line before
// it.
QString retag(const char* subject, const char* verb)
{
    return QStringLiteral("-e '/ %1$/s/^pick/%2/'").arg(QString::fromUtf8(subject), QString::fromUtf8(verb));
}

QString dropLine(const char* subject)
{
    return QStringLiteral("-e '/ %1$/d'").arg(QString::fromUtf8(subject));
}

const QStringList root{QStringLiteral("--root")};

// `setup` followed by one setting of the repository's own.
std::function<void(TempRepo&)> configured(void (*setup)(TempRepo&), const char* key, const char* value)
{
    // The lambda copies the function pointer and both pointers. These point at string literals in
    // the tables, so they stay valid whenever the setup runs.
    return [=](TempRepo& repo) {
        setup(repo);
        repo.git({QStringLiteral("config"), QString::fromUtf8(key), QString::fromUtf8(value)});
    };
}

// The git commands of `git` run with one more "-c" setting.
QList<QStringList> overriding(const char* setting, QList<QStringList> git)
{
    for (QStringList& arguments : git)
        arguments = QStringList{QStringLiteral("-c"), QString::fromUtf8(setting)} + arguments;
    return git;
}

// linear, then "fixup! c1" and c5: git's autosquash would fold the fixup into c1.
void withFixup(TempRepo& repo)
{
    // Six commits result: c1..c4, then "fixup! c1", then c5. This puts c1 at main~5.
    linear(repo);
    repo.commitFile(QStringLiteral("f1.txt"), "y\n", QStringLiteral("fixup! c1"));
    repo.commitFile(QStringLiteral("f5.txt"), "x\n", QStringLiteral("c5"));
}

QStringList mergesFrom(const char* base)
{
    return {QStringLiteral("--rebase-merges"), QString::fromUtf8(base)};
}

// Full hashes of `revisions` in a repository made by `setup` (commits are
// the same in every repository made the same way).
QStringList hashesAfter(void (*setup)(TempRepo&), const QStringList& revisions)
{
    TempRepo probe;
    setup(probe);
    QStringList hashes;
    for (const QString& revision : revisions)
        hashes.append(QString::fromUtf8(probe.git({QStringLiteral("rev-parse"), revision})).trimmed());
    return hashes;
}

const SameAsGit sameAsGit[] = {
    {"reword in a merge-free range", &linear, argv({"reword", "HEAD~1", "-m", "New message"}),
     gitRebase(amendTo("c3", "New message"), {QStringLiteral("HEAD~2")})},
    {"reword the first commit", &linear, argv({"reword", "main~3", "-m", "First"}),
     gitRebase(amendTo("c1", "First"), root)},
    {"reword next to a merge", &merged, argv({"reword", "HEAD~2", "-m", "B2"}),
     gitRebase(amendTo("b2", "B2"), mergesFrom("HEAD~3"))},
    {"squash one commit into its parent", &linear, argv({"squash", "HEAD~1", "-m", "Both"}),
     gitRebase(retag("c3", "fixup") + QLatin1Char(' ') + amendTo("c3", "Both"), {QStringLiteral("HEAD~3")})},
    {"squash several, messages combined", &linear, argv({"squash", "HEAD~1", "HEAD~2", "HEAD"}),
     gitRebase(retag("c3", "squash") + QLatin1Char(' ') + retag("c4", "squash"), {QStringLiteral("HEAD~3")}, true)},
    {"squash into the first commit", &linear, argv({"squash", "main~2", "-m", "Start"}),
     gitRebase(retag("c2", "fixup") + QLatin1Char(' ') + amendTo("c2", "Start"), root)},
    {"squash next to a merge", &merged, argv({"squash", "HEAD~2", "-m", "B"}),
     gitRebase(retag("b2", "fixup") + QLatin1Char(' ') + amendTo("b2", "B"), mergesFrom("HEAD~4"))},
    {"drop in a merge-free range", &linear, argv({"drop", "HEAD~1"}),
     gitRebase(dropLine("c3"), {QStringLiteral("HEAD~2")})},
    // Git stops on a todo left empty ("nothing to do"): its parent stays in it.
    {"drop the last commit", &linear, argv({"drop", "HEAD"}), gitRebase(dropLine("c4"), {QStringLiteral("HEAD~2")})},
    {"drop the first commit", &linear, argv({"drop", "main~3"}), gitRebase(dropLine("c1"), root)},
    {"drop next to a merge", &merged, argv({"drop", "HEAD~2"}), gitRebase(dropLine("b2"), mergesFrom("HEAD~3"))},
    {"reword the merge itself", &merged, argv({"reword", "HEAD~1", "-m", "Merged"}),
     gitRebase(amendTo("Merge branch .side.", "Merged"), mergesFrom("HEAD~2"))},
    {"drop the merge itself", &merged, argv({"drop", "HEAD~1"}),
     gitRebase(dropLine("Merge branch .side."), mergesFrom("HEAD~2"))},
    // The user's settings for interactive rebases do not change what a rewrite does.
    {"reword with abbreviated todo commands", configured(&linear, "rebase.abbreviateCommands", "true"),
     argv({"reword", "HEAD~1", "-m", "New message"}), gitRebase(amendTo("c3", "New message"), {QStringLiteral("HEAD~2")})},
    {"drop with abbreviated todo commands", configured(&linear, "rebase.abbreviateCommands", "true"),
     argv({"drop", "HEAD~1"}), gitRebase(dropLine("c3"), {QStringLiteral("HEAD~2")})},
    {"drop when git checks for missing commits", configured(&linear, "rebase.missingCommitsCheck", "error"),
     argv({"drop", "HEAD~1"}),
     overriding("rebase.missingCommitsCheck=ignore", gitRebase(dropLine("c3"), {QStringLiteral("HEAD~2")}))},
    {"reword with autosquash on", configured(&withFixup, "rebase.autoSquash", "true"),
     argv({"reword", "main~5", "-m", "First"}),
     overriding("rebase.autoSquash=false", gitRebase(amendTo("[0-9a-f]* c1", "First"), root))},
    {"a plan that leaves a commit out when git checks for missing commits",
     [](TempRepo& repo) {
         configured(&linear, "rebase.missingCommitsCheck", "error")(repo);
         repo.writeFile(QStringLiteral("../plan"), "pick HEAD\n");
     },
     argv({"rebase-interactive", "HEAD~2", "--todo", "../plan"}),
     overriding("rebase.missingCommitsCheck=ignore", gitRebase(dropLine("c3"), {QStringLiteral("HEAD~2")}))},
};

// This is the exact text expected when a drop would make later commits fail to apply.
const QString dependentsConflict =
    QStringLiteral("Newer commits depend on these changes, so rewriting history would conflict. Nothing was changed.");

// Each entry names a setup, the pallix-cli arguments, and either the exact error text or
// std::nullopt when only failure is required.
const Refused refusals[] = {
    {"a drop that later commits build on", &dependent, argv({"drop", "HEAD~1"}), dependentsConflict},
    {"an empty new message", &linear, argv({"reword", "HEAD", "-m", " "}),
     QStringLiteral("A commit message is required.")},
    // No fixed sentence: it fails and changes nothing.
    {"a commit that is not on the branch", [](TempRepo& repo) {
         linear(repo);
         // The new branch `other` starts at c2 and becomes the current branch, so main's tip c4 is
         // not part of its history.
         repo.git(words("checkout --quiet -b other HEAD~2"));
     },
     argv({"drop", "main"}), std::nullopt},
    {"a step git's todo does not know", [](TempRepo& repo) {
         linear(repo);
         repo.writeFile(QStringLiteral("../plan"), "pick HEAD\nexec make\n");
     },
     argv({"rebase-interactive", "HEAD~1", "--todo", "../plan"}),
     QStringLiteral("Line 2 of the todo file: unknown step 'exec'.")},
    {"a reword without a message", [](TempRepo& repo) {
         linear(repo);
         // A reword step takes its message from the rest of the line; here the line ends after the
         // commit.
         repo.writeFile(QStringLiteral("../plan"), "reword HEAD\n");
     },
     argv({"rebase-interactive", "HEAD~1", "--todo", "../plan"}),
     QStringLiteral("Line 1 of the todo file: Reworded commits need a message.")},
};

}  // namespace

// Each test's name comes from gtest's printer for that table entry.
INSTANTIATE_TEST_SUITE_P(RewriteCommands, SameAsGitTest, testing::ValuesIn(sameAsGit),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(RewriteCommands, RefusedTest, testing::ValuesIn(refusals), testing::PrintToStringParamName());

// The todo file names commits in any form and rewords with the rest of the line.
TEST(RewriteCommands, InteractiveRebaseFromATodoFile)
{
    // These are the hashes of c4, c3 and c2, in that order. They match the commits of the
    // repositories that expectSameAsGit builds with `linear`.
    const QStringList hashes = hashesAfter(&linear, {QStringLiteral("HEAD"), QStringLiteral("HEAD~1"),
                                                     QStringLiteral("HEAD~2")});
    QTemporaryDir scratch;
    const QString reference = scratch.filePath(QStringLiteral("todo"));
    QFile file(reference);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("pick %1\npick %2\nexec git commit --amend -q -m 'Better words' -m 'Body'\nfixup %3\n")
                   .arg(hashes[0], hashes[2], hashes[1])
                   .toUtf8());
    file.close();

    const SameAsGit reorderAndReword = {
        "reorder, reword and fix up",
        [](TempRepo& repo) {
            linear(repo);
            // "\\n" writes a backslash and an n, not a newline, into the plan, so the reword
            // message stays on one plan line. The plan also holds a comment line, a blank line,
            // the short verb "r", revisions in place of hashes, and text after "fixup HEAD~1".
            repo.writeFile(QStringLiteral("../plan"),
                           "# newest first, then c2 reworded with c3 folded in\n"
                           "pick HEAD\n\nr HEAD~2 Better words\\n\\nBody\nfixup HEAD~1 c3\n");
        },
        argv({"rebase-interactive", "HEAD~3", "--todo", "../plan"}),
        {{QStringLiteral("-c"), QStringLiteral("sequence.editor=cp '") + reference + QLatin1Char('\''),
          QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~3")}}};
    expectSameAsGit(reorderAndReword);
}

// "two" replayed before "one" no longer applies: the rebase stays stopped
// where git's own stops.
TEST(RewriteCommands, InteractiveRebaseStopsWhereGitStops)
{
    QTemporaryDir scratch;
    const QStringList dependentHashes = hashesAfter(&dependent, {QStringLiteral("HEAD"), QStringLiteral("HEAD~1")});
    const QString swapped = scratch.filePath(QStringLiteral("swapped"));
    QFile swappedFile(swapped);
    ASSERT_TRUE(swappedFile.open(QIODevice::WriteOnly));
    // The file lists "two" (HEAD), then "one" (HEAD~1). Replaying "two" straight onto "base"
    // conflicts on f.txt's one line.
    swappedFile.write(QStringLiteral("pick %1\npick %2\n").arg(dependentHashes[0], dependentHashes[1]).toUtf8());
    swappedFile.close();
    expectStopsLikeGit({"a step that no longer applies",
                        [](TempRepo& repo) {
                            dependent(repo);
                            repo.writeFile(QStringLiteral("../plan"), "pick HEAD\npick HEAD~1\n");
                        },
                        argv({"rebase-interactive", "HEAD~2", "--todo", "../plan"}),
                        {{QStringLiteral("-c"), QStringLiteral("sequence.editor=cp '") + swapped + QLatin1Char('\''),
                          QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~2")}},
                        QStringLiteral("The rebase stopped on a conflict. Resolve it in Changes, then continue the "
                                       "rebase.")});
}

TEST(RewriteCommands, AnEditStepLeavesTheRebaseToTheUser)
{
    TempRepo repo;
    linear(repo);
    // "e" stops the rebase after replaying c3 (HEAD~1); the pick of c4 is still pending.
    repo.writeFile(QStringLiteral("../plan"), "e HEAD~1\npick HEAD\n");
    const CliRun run = cliIn(repo, argv({"--json", "rebase-interactive", "HEAD~2", "--todo", "../plan"}));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object().value(QStringLiteral("repositoryState")).toString(),
              QStringLiteral("rebaseInteractive"));
    // While stopped, git's rebase-merge state is in progress. The expected text keeps its trailing
    // space exactly as operationInProgress returns it.
    EXPECT_EQ(operationInProgress(repo), QStringLiteral("rebase-merge "));
    // Nothing was changed during the stop, so continuing only replays c4.
    ASSERT_EQ(cliIn(repo, argv({"continue"})).status, 0);
    EXPECT_EQ(operationInProgress(repo), QString());
    // The plan keeps the original order and messages, so the finished history reads the same as
    // before.
    EXPECT_EQ(QString::fromUtf8(repo.git(words("log --format=%s"))), QStringLiteral("c4\nc3\nc2\nc1\n"));
}
