// fetch, pull, push, publish, sync and the tag pushes through pallix-cli,
// against git's own commands on a twin repository; the remote's refs count.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

// "origin" is a bare repository beside the work tree, named by a relative
// path, so that the twins' merge messages ("... of ../origin") are the same.
void published(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    // -b main gives the bare remote the same branch name as the local one, whatever git's
    // configured default is.
    repo.git(words("init --quiet --bare -b main ../origin"));
    repo.git(words("remote add origin ../origin"));
    // -u sets main's upstream, so the argument-less push, pull and sync cases know where to go.
    repo.git(words("push --quiet -u origin main"));
}

// The remote has a commit that main lacks.
void behind(TempRepo& repo)
{
    published(repo);
    repo.commitFile(QStringLiteral("b.txt"), "2\n", QStringLiteral("two"));
    // The push also moves origin/main, so after the reset below the tracking ref stays one commit
    // ahead.
    repo.git(words("push --quiet origin main"));
    // The hard reset drops "two" locally only, leaving main one commit behind origin/main.
    repo.git(words("reset --quiet --hard HEAD~1"));
}

// Both the remote and main have a commit of their own.
void diverged(TempRepo& repo)
{
    behind(repo);
    // "three" sits on the reset main, so each side now has a commit the other lacks.
    repo.commitFile(QStringLiteral("c.txt"), "3\n", QStringLiteral("three"));
}

// main has one unpushed commit on top of origin/main, with its upstream already set.
void ahead(TempRepo& repo)
{
    published(repo);
    repo.commitFile(QStringLiteral("b.txt"), "2\n", QStringLiteral("two"));
}

// A branch "topic" with a commit, checked out, not on the remote.
void onTopic(TempRepo& repo)
{
    published(repo);
    // topic gets no upstream, so the push and sync cases must publish it.
    repo.git(words("checkout --quiet -b topic"));
    repo.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("topic"));
}

// Runs the CLI with --json prepended and returns the parsed object. A failed run is reported
// without stopping the test. If the output is not a JSON object, the result is empty, so later
// lookups fail their comparisons instead of crashing.
QJsonObject cliObject(const TempRepo& repo, const QStringList& command)
{
    const CliRun run = cliIn(repo, QStringList{QStringLiteral("--json")} + command);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// The remote has a branch "other" that no local ref tracks yet, and the
// local origin/gone names a branch the remote does not have.
void fetchable(TempRepo& repo)
{
    published(repo);
    // Creates "other" on the remote from main's commit.
    repo.git(words("push --quiet origin main:other"));
    // Deleting the tracking ref makes "other" new to the next fetch.
    repo.git(words("update-ref -d refs/remotes/origin/other"));
    // origin/gone has no branch on the remote, so a pruning fetch must remove it.
    repo.git(words("update-ref refs/remotes/origin/gone HEAD"));
}

// main's one published commit rewritten locally.
void amended(TempRepo& repo)
{
    published(repo);
    // The amend rewrites the commit that is already on origin, so pushing it requires forcing.
    repo.git(words("commit --quiet --amend -m rewritten"));
}

// A lightweight tag v1 and an annotated v2, neither on the remote.
void tagged(TempRepo& repo)
{
    published(repo);
    repo.tag(QStringLiteral("v1"));
    repo.tag(QStringLiteral("v2"), QStringLiteral("Second"));
}

// `behind`, with another branch checked out.
void featureBehind(TempRepo& repo)
{
    behind(repo);
    // With "work" checked out, main can only be moved without a checkout, which git does through
    // the fetch refspec in the matching entry.
    repo.git(words("checkout --quiet -b work"));
}

// An unpublished branch "feature" with a commit, main checked out.
void withFeature(TempRepo& repo)
{
    published(repo);
    repo.git(words("checkout --quiet -b feature"));
    repo.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("feature"));
    // Back on main, so "feature" must be pushed by name rather than as HEAD.
    repo.checkout(QStringLiteral("main"));
}

// The remote has a branch "old" besides main.
void withRemoteBranch(TempRepo& repo)
{
    published(repo);
    repo.git(words("push --quiet origin main:old"));
}

// `diverged`, with fast-forward only configured for pulls.
void fastForwardOnly(TempRepo& repo)
{
    diverged(repo);
    // pull.ff=only makes a plain pull refuse the diverged history.
    repo.git(words("config pull.ff only"));
}

// Both the pull.ff=only case and the explicit --ff-only case expect this message.
const QString bothMoved =
    QStringLiteral("Your branch and the remote have both moved on. Pull with merge or rebase to combine them.");

// Each entry pairs a CLI command with the git commands whose result it must match. "--merge"
// corresponds to "pull --no-rebase --ff", and "--force" to "--force-with-lease". "--branch" names
// the remote branch that HEAD is pushed to, while "--local" pushes a named local branch. publish
// is a push with -u and full ref names. sync runs a pull and then a push, but stops after the pull
// when there is nothing to push. On an unpublished branch it publishes instead.
const SameAsGit sameAsGit[] = {
    {"fetch prunes and brings new branches", fetchable, argv({"fetch", "origin"}), {words("fetch --prune origin")}},
    {"fast-forward a branch that is not checked out", featureBehind, argv({"fast-forward", "main"}),
     {words("fetch origin refs/heads/main:refs/heads/main")}},
    {"pull with merge", diverged, argv({"pull", "--merge"}), {words("pull --no-rebase --ff")}},
    {"pull with rebase", diverged, argv({"pull", "--rebase"}), {words("pull --rebase")}},
    {"pull fast-forward only", behind, argv({"pull", "--ff-only"}), {words("pull --ff-only")}},
    {"pull a named branch with options", behind,
     argv({"pull", "origin", "main", "--ff-only", "--no-verify"}), {words("pull --ff-only --no-verify origin main")}},
    {"push where git's configuration says", ahead, argv({"push"}), {words("push")}},
    {"push forced, submodules on demand, hooks skipped", amended,
     argv({"push", "origin", "--branch", "main", "--force", "--recurse-submodules", "on-demand", "--no-verify"}),
     {words("push --force-with-lease --recurse-submodules=on-demand --no-verify origin HEAD:refs/heads/main")}},
    {"push setting the upstream", onTopic, argv({"push", "-u"}), {words("push -u origin topic")}},
    {"push HEAD to a new branch", onTopic, argv({"push", "origin", "--branch", "review", "-u"}),
     {words("push -u origin HEAD:refs/heads/review")}},
    {"push a branch that is not checked out", withFeature, argv({"push", "origin", "--local", "feature", "-u"}),
     {words("push -u origin refs/heads/feature:refs/heads/feature")}},
    {"delete a remote branch", withRemoteBranch, argv({"push", "origin", "--delete", "old"}),
     {words("push origin --delete old")}},
    {"publish", onTopic, argv({"publish"}), {words("push -u origin refs/heads/topic:refs/heads/topic")}},
    {"sync a diverged branch by merging", diverged, argv({"sync", "--merge"}),
     {words("pull --no-rebase --ff"), words("push")}},
    {"sync a diverged branch by rebasing", diverged, argv({"sync", "--rebase"}),
     {words("pull --rebase"), words("push")}},
    {"sync a branch that is only behind pushes nothing", behind, argv({"sync"}), {words("pull --no-rebase --ff")}},
    {"sync an unpublished branch publishes it", onTopic, argv({"sync"}),
     {words("push -u origin refs/heads/topic:refs/heads/topic")}},
    {"push one tag", tagged, argv({"push-tag", "v2"}), {words("push origin refs/tags/v2")}},
    {"push every tag", tagged, argv({"push-tags"}), {words("push origin --tags")}},
};

// Each entry expects both the CLI and git's commands to fail, with the CLI giving this message.
// The last entry runs no git commands. After "--", the word "--upload-pack=touch x" is taken as a
// remote name and reported as unknown.
const StopsLikeGit failures[] = {
    {"pull.ff=only makes fast-forward the default", fastForwardOnly, argv({"pull"}), {words("pull --ff-only")},
     bothMoved},
    {"fast-forward only on a diverged branch", diverged, argv({"pull", "--ff-only"}), {words("pull --ff-only")},
     bothMoved},
    {"push behind the remote", diverged, argv({"push"}), {words("push")},
     QStringLiteral("The remote has commits you don't have yet. Pull them first, then push again.")},
    {"fast-forward of a diverged branch", [](TempRepo& repo) {
         diverged(repo);
         // Moving to "work" leaves the diverged main unchecked-out, so fast-forward must refuse to
         // move it.
         repo.git(words("checkout --quiet -b work"));
     },
     argv({"fast-forward", "main"}), {words("fetch origin refs/heads/main:refs/heads/main")},
     QStringLiteral("The remote has commits you don't have yet. Pull them first, then push again.")},
    {"a pull that conflicts leaves the merge to resolve", [](TempRepo& repo) {
         behind(repo);
         // The remote's "two" commit also adds b.txt, with "2\n". Adding it here with other
         // content makes the merge conflict on b.txt.
         repo.commitFile(QStringLiteral("b.txt"), "mine\n", QStringLiteral("mine"));
     },
     argv({"pull", "--merge"}), {words("pull --no-rebase --ff")},
     QStringLiteral("There are conflicts to resolve. Fix the conflicted files, then continue.")},
    {"a remote name that is an option", published, argv({"fetch", "--", "--upload-pack=touch x"}), {},
     QStringLiteral("Remote operation failed: There is no remote named '--upload-pack=touch x'.")},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(RemoteCommands, SameAsGitTest, testing::ValuesIn(sameAsGit),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(RemoteCommands, StopsLikeGitTest, testing::ValuesIn(failures),
                         testing::PrintToStringParamName());

TEST(RemoteCommands, Queries)
{
    TempRepo repo;
    published(repo);
    // set-head records origin's default branch locally; remote-head is expected to report it.
    repo.git(words("remote set-head origin main"));
    repo.git(words("push --quiet origin main:server-only"));
    // server-only exists on the remote but has no local tracking ref.
    repo.git(words("update-ref -d refs/remotes/origin/server-only"));
    EXPECT_EQ(cliObject(repo, argv({"remote-head"})).value(QStringLiteral("defaultBranch")).toString(),
              QStringLiteral("main"));
    // Without --server, only local tracking refs are consulted, so server-only is reported
    // missing. With --server, the remote is asked. The "ain" case shows a suffix of "main" does
    // not count as a match.
    const struct {
        QStringList command;
        bool exists;
    } cases[] = {
        {argv({"remote-branch-exists", "main"}), true},
        {argv({"remote-branch-exists", "server-only"}), false},
        {argv({"remote-branch-exists", "server-only", "--server"}), true},
        {argv({"remote-branch-exists", "ain", "--server"}), false},
        {argv({"remote-branch-exists", "nope", "--server"}), false},
    };
    for (const auto& c : cases) {
        // The command text is streamed with any failure so the failing case can be identified.
        EXPECT_EQ(cliObject(repo, c.command).value(QStringLiteral("exists")).toBool(), c.exists)
            << c.command.join(QLatin1Char(' ')).toStdString();
    }
    // With no pull configuration, merge is reported as the strategy.
    EXPECT_EQ(cliObject(repo, argv({"pull-strategy"})).value(QStringLiteral("strategy")).toString(),
              QStringLiteral("merge"));
    // Setting pull.ff=only switches the reported strategy to fastForwardOnly.
    repo.git(words("config pull.ff only"));
    EXPECT_EQ(cliObject(repo, argv({"pull-strategy"})).value(QStringLiteral("strategy")).toString(),
              QStringLiteral("fastForwardOnly"));
}
