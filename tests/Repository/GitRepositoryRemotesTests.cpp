// Fetch, pull, push, sync and the remote queries: exact vectors and log lines
// on the recording runner, refusals before git runs, and the state a pull
// leaves behind.
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "support/OperationCases.h"

using namespace pallix;
using namespace pallix::test;

namespace {

// The remote name shared by the progress, query and refusal tests below; the vector tables spell
// "origin" out in each call.
const QString origin = QStringLiteral("origin");
// The upstream ref as git prints it, with its trailing newline. The sync vectors use it as the
// answer to the upstream probe and as the last line of the branch read. The sync's ahead/behind
// count then runs over HEAD...refs/remotes/origin/main, so the ref must be the full name, not the
// short one.
const QString upstreamRef = QStringLiteral("refs/remotes/origin/main\n");

// git's check of a branch name that goes into a refspec; it prints the name back.
Call branchNameCheck(const QString& name)
{
    // A Call here is {arguments, exit code, stdout}. Every operation that puts a branch name into
    // a refspec expects one such check per name, and the echoed name is what the operation goes on
    // to use. An operation with two names (source and destination) expects two checks, in that
    // order, even when both names are equal.
    return {{QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name}, 0, name + QLatin1Char('\n')};
}

}  // namespace

TEST(GitRepositoryRemotes, FetchAndPullVectors)
{
    // With both flags set, the expected merge vector shows --verify-signatures then --no-verify.
    // These come after the strategy flags and before the remote and branch.
    PullOptions both;
    both.verifySignatures = true;
    both.skipHooks = true;
    // Each case is a name, the operation, the calls the recording runner must see in order, and
    // the log lines it must write; the repository is displayed as "r". Passing std::nullopt as the
    // fetch remote turns --prune origin into --prune --all. The log then says "all remotes".
    runOperationCases({
        {"fetch one remote", [](GitRepository& r) { return r.remote().fetch(QStringLiteral("origin"), {}); },
         {{words("fetch --prune origin")}},
         {QStringLiteral("Fetching origin in r"), QStringLiteral("Fetch complete in r")}},
        {"fetch without a remote", [](GitRepository& r) { return r.remote().fetch(std::nullopt, {}); },
         {{words("fetch --prune --all")}},
         {QStringLiteral("Fetching all remotes in r"), QStringLiteral("Fetch complete in r")}},
        {"fast-forward a branch that is not checked out",
         [](GitRepository& r) {
             // Arguments are local branch, remote, remote branch. The fetch writes straight into
             // refs/heads/feature, so nothing is checked out or merged. Its single log line has no
             // " in r" suffix and no completion line.
             return r.remote().fastForwardBranch(QStringLiteral("feature"), QStringLiteral("origin"), QStringLiteral("dev"));
         },
         {branchNameCheck(QStringLiteral("feature")), branchNameCheck(QStringLiteral("dev")),
          {words("fetch origin refs/heads/dev:refs/heads/feature")}},
         {QStringLiteral("Fast-forwarding feature from origin/dev")}},
        {"merge passes --no-rebase and --ff, then the options, remote and branch",
         [both](GitRepository& r) {
             // Only the branch name goes through check-ref-format; the remote does not. After the
             // pull the current branch is read again, which gives the "state after pull" line. A
             // pull without a remote names none on the command line and logs "upstream".
             return r.remote().pull(QStringLiteral("origin"), QStringLiteral("main"), PullStrategy::merge, both, {});
         },
         {branchNameCheck(QStringLiteral("main")), {words("pull --no-rebase --ff --verify-signatures --no-verify origin main")},
          branchRead},
         {QStringLiteral("Pulling (merge) from origin in r"), QStringLiteral("r state after pull: normal → normal"),
          QStringLiteral("Pull complete in r")}},
        {"rebase passes only --rebase", [](GitRepository& r) { return r.remote().pull(std::nullopt, PullStrategy::rebase, {}); },
         {{words("pull --rebase")}, branchRead},
         {QStringLiteral("Pulling (rebase) from upstream in r"), QStringLiteral("r state after pull: normal → normal"),
          QStringLiteral("Pull complete in r")}},
        {"fast-forward only passes only --ff-only",
         [](GitRepository& r) { return r.remote().pull(QStringLiteral("origin"), PullStrategy::fastForwardOnly, {}); },
         {{words("pull --ff-only origin")}, branchRead},
         {QStringLiteral("Pulling (fastForwardOnly) from origin in r"),
          QStringLiteral("r state after pull: normal → normal"), QStringLiteral("Pull complete in r")}},
    });
}

TEST(GitRepositoryRemotes, PushVectors)
{
    // onDemand maps to --recurse-submodules=on-demand and skipHooks to --no-verify. Both come
    // after --force-with-lease and before the remote.
    PushOptions onDemandNoHooks;
    onDemandNoHooks.recurseSubmodules = SubmodulePushMode::onDemand;
    onDemandNoHooks.skipHooks = true;
    PushOptions check;
    check.recurseSubmodules = SubmodulePushMode::check;
    // For a push that names a branch, the log shows remote/branch rather than just the remote.
    const QStringList pushed{QStringLiteral("Pushing to origin/main in r"), QStringLiteral("Push complete in r")};
    runOperationCases({
        {"force, submodules on demand, hooks skipped: no -u",
         [onDemandNoHooks](GitRepository& r) {
             // The booleans are force and set-upstream. A true force becomes --force-with-lease,
             // never a plain --force, and false for set-upstream leaves -u out.
             return r.remote().push(QStringLiteral("origin"), QStringLiteral("main"), true, false, onDemandNoHooks, {});
         },
         {branchNameCheck(QStringLiteral("main")),
          {words("push --force-with-lease --recurse-submodules=on-demand --no-verify origin HEAD:refs/heads/main")}},
         pushed},
        {"upstream and submodule check",
         [check](GitRepository& r) {
             // The pushed refspec is HEAD:refs/heads/main. Whatever branch is checked out, its
             // commit goes to the named remote branch.
             return r.remote().push(QStringLiteral("origin"), QStringLiteral("main"), false, true, check, {});
         },
         {branchNameCheck(QStringLiteral("main")), {words("push -u --recurse-submodules=check origin HEAD:refs/heads/main")}},
         pushed},
        {"where git's configuration says", [](GitRepository& r) { return r.remote().push(std::nullopt, false, false, {}); },
         {{words("push")}}, {QStringLiteral("Pushing to default in r"), QStringLiteral("Push complete in r")}},
        {"forced to a named remote",
         [](GitRepository& r) { return r.remote().push(QStringLiteral("fork"), true, false, {}); },
         {{words("push --force-with-lease fork")}},
         {QStringLiteral("Pushing --force-with-lease to fork in r"), QStringLiteral("Push complete in r")}},
        {"setting the upstream names origin and the current branch",
         [](GitRepository& r) { return r.remote().push(std::nullopt, false, true, {}); },
         {{words("symbolic-ref --quiet HEAD"), 0, QStringLiteral("refs/heads/topic\n")}, {words("push -u origin topic")}},
         {QStringLiteral("Pushing to default in r"), QStringLiteral("Push complete in r")}},
        {"a branch that is not checked out",
         [](GitRepository& r) {
             // Arguments are local branch, remote, remote branch and whether to track. The refspec
             // names refs/heads/feature explicitly, so the branch need not be checked out, and
             // true adds -u.
             return r.remote().pushBranch(QStringLiteral("feature"), QStringLiteral("origin"), QStringLiteral("review"), true);
         },
         {branchNameCheck(QStringLiteral("feature")), branchNameCheck(QStringLiteral("review")),
          {words("push -u origin refs/heads/feature:refs/heads/review")}},
         {QStringLiteral("Pushing feature to origin/review")}},
        {"without tracking",
         [](GitRepository& r) {
             // Equal source and destination names are still checked twice, once per refspec side.
             return r.remote().pushBranch(QStringLiteral("feature"), QStringLiteral("origin"), QStringLiteral("feature"), false);
         },
         {branchNameCheck(QStringLiteral("feature")), branchNameCheck(QStringLiteral("feature")),
          {words("push origin refs/heads/feature:refs/heads/feature")}},
         {QStringLiteral("Pushing feature to origin/feature")}},
        {"publish", [](GitRepository& r) { return r.remote().publishCurrentBranch(QStringLiteral("origin")); },
         {{words("symbolic-ref --quiet HEAD"), 0, QStringLiteral("refs/heads/topic\n")},
          {words("push -u origin refs/heads/topic:refs/heads/topic")}},
         {QStringLiteral("Publishing topic to origin in r")}},
        {"one tag", [](GitRepository& r) { return r.tag().pushTag(QStringLiteral("v1.0"), QStringLiteral("origin")); },
         {{words("check-ref-format refs/tags/v1.0")}, {words("push origin refs/tags/v1.0")}},
         {QStringLiteral("Pushing tag 'v1.0' to origin in r"), QStringLiteral("Tag push complete in r")}},
        {"every tag", [](GitRepository& r) { return r.tag().pushAllTags(QStringLiteral("origin")); },
         {{words("push origin --tags")}},
         {QStringLiteral("Pushing all tags to origin in r"), QStringLiteral("All tags pushed in r")}},
        {"delete a remote branch",
         [](GitRepository& r) { return r.remote().deleteRemoteBranch(QStringLiteral("old"), QStringLiteral("origin")); },
         {branchNameCheck(QStringLiteral("old")), {words("push origin --delete refs/heads/old")}},
         {QStringLiteral("Deleting old on origin in r")}},
    });
}

// Pull first, push only what the upstream lacks; without an upstream, publish.
TEST(GitRepositoryRemotes, SyncVectors)
{
    // The upstream probe. Exit 0 with a ref means there is an upstream. Exit 128, as in the last
    // case, sends sync down the publish path instead of pull-then-push.
    const QStringList upstreamProbe = words("rev-parse --symbolic-full-name @{u}");
    // --left-right --count over HEAD...upstream prints "ahead<TAB>behind". The left number counts
    // commits only on HEAD, the right counts commits only on the upstream.
    const QStringList counts = words("rev-list --left-right --count HEAD...refs/remotes/origin/main");
    // The branch read after the pull reports the upstream line as well, since this branch has one.
    const QList<Call> branchReadWithUpstream = {
        {words("rev-parse HEAD --symbolic-full-name HEAD @{upstream}"), 0,
         RepositoryOnRecorder::headLines(QStringLiteral("main")) + upstreamRef},
    };
    // "1\t2" means one commit ahead and two behind, so sync pulls with the given strategy. The
    // pull names no remote, which is why the log says "from upstream". The probe and count are
    // then repeated after the pull.
    QList<Call> diverged = {{upstreamProbe, 0, upstreamRef}, {counts, 0, QStringLiteral("1\t2\n")},
                            {words("pull --rebase")}};
    diverged += branchReadWithUpstream;
    // After the pull the count is "1\t0": one commit still ahead, so a bare "push" follows, logged
    // "to default". The remote passed to sync does not appear in either command.
    diverged += QList<Call>{{upstreamProbe, 0, upstreamRef}, {counts, 0, QStringLiteral("1\t0\n")}, {words("push")}};
    // "0\t2" means behind only: the merge strategy runs as --no-rebase --ff.
    QList<Call> nothingToPush = {{upstreamProbe, 0, upstreamRef}, {counts, 0, QStringLiteral("0\t2\n")},
                                 {words("pull --no-rebase --ff")}};
    nothingToPush += branchReadWithUpstream;
    // The second count is "0\t0", so no push call is expected and the log goes straight to "Sync
    // complete".
    nothingToPush += QList<Call>{{upstreamProbe, 0, upstreamRef}, {counts, 0, QStringLiteral("0\t0\n")}};

    // Only the no-upstream case uses sync's remote argument. It reads the current branch and
    // publishes it to "fork" with -u and a full refspec.
    runOperationCases({
        {"diverged", [](GitRepository& r) { return r.remote().sync(QStringLiteral("origin"), PullStrategy::rebase, {}); },
         diverged,
         {QStringLiteral("Syncing with origin in r"), QStringLiteral("Pulling (rebase) from upstream in r"),
          QStringLiteral("r state after pull: normal → normal"), QStringLiteral("Pull complete in r"),
          QStringLiteral("Pushing to default in r"), QStringLiteral("Push complete in r"),
          QStringLiteral("Sync complete in r")}},
        {"behind only", [](GitRepository& r) { return r.remote().sync(QStringLiteral("origin"), PullStrategy::merge, {}); },
         nothingToPush,
         {QStringLiteral("Syncing with origin in r"), QStringLiteral("Pulling (merge) from upstream in r"),
          QStringLiteral("r state after pull: normal → normal"), QStringLiteral("Pull complete in r"),
          QStringLiteral("Sync complete in r")}},
        {"no upstream yet", [](GitRepository& r) { return r.remote().sync(QStringLiteral("fork"), PullStrategy::merge, {}); },
         {{upstreamProbe, 128}, {words("symbolic-ref --quiet HEAD"), 0, QStringLiteral("refs/heads/main\n")},
          {words("push -u fork refs/heads/main:refs/heads/main")}},
         {QStringLiteral("Syncing with fork in r"), QStringLiteral("Publishing main to fork in r"),
          QStringLiteral("Sync complete in r")}},
    });
}

TEST(GitRepositoryRemotes, ProgressGetsPhasesAndNeverChangesTheCommand)
{
    RepositoryOnRecorder fixture;
    // Expectations are consumed in the order they are registered: the fetch, then the name check,
    // then the push.
    fixture.runner->expect(words("fetch --prune origin"));
    fixture.runner->expect(words("check-ref-format --branch main"), QStringLiteral("main\n"));
    // The push carries no -u and no progress flag. verify() below confirms that handing over a
    // progress callback adds nothing to the vector.
    fixture.runner->expect(words("push origin HEAD:refs/heads/main"));
    QStringList phases;
    // Capturing by reference is fine because each waitForTask blocks until its operation finishes,
    // while phases is still alive.
    const OperationProgress progress = [&phases](const QString& phase) { phases.append(phase); };
    waitForTask(fixture.repository->remote().fetch(origin, progress));
    waitForTask(fixture.repository->remote().push(origin, QStringLiteral("main"), false, false, PushOptions(), progress));
    fixture.runner->verify();
    // Each operation reports exactly one phase. The phase is the log text without " in r", and the
    // push phase names only the remote, not origin/main.
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Fetching origin"), QStringLiteral("Pushing to origin")}));
}

// A pull that stops on a conflict fails with the conflict sentence and
// leaves the merge in progress, published.
TEST(GitRepositoryRemotes, PullThatStopsOnAConflictPublishesTheMerge)
{
    RepositoryOnRecorder fixture;
    // expect() takes arguments, stdout, exit code and stderr. Exit 1 with git's CONFLICT text is
    // the conflicting pull.
    fixture.runner->expect(words("pull --no-rebase --ff"), {}, 1,
                           QStringLiteral("CONFLICT (content): Merge conflict in a.txt\n"
                                          "Automatic merge failed; fix conflicts and then commit the result.\n"));
    // MERGE_HEAD in the runner's file map under /r/.git is what the state read after the pull
    // sees. That read is how the repository ends up in RepositoryState::merge.
    fixture.runner->files.insert(QStringLiteral("/r/.git/MERGE_HEAD"), QByteArray(40, 'c'));
    // The branch is read again even though the pull failed; without this expectation verify()
    // fails.
    fixture.expectCurrentBranchRead();
    // Collects the log lines written from here on, so nothing from opening the fixture appears in
    // the comparison.
    RepositoryLog log;
    try {
        waitForTask(fixture.repository->remote().pull(std::nullopt, PullStrategy::merge, {}));
        ADD_FAILURE() << "the pull succeeded";
    } catch (const GitShellError& error) {
        // The conflict is reported as a GitShellError whose description replaces git's own stderr
        // with one sentence.
        EXPECT_EQ(error.description(), QStringLiteral("There are conflicts to resolve. Fix the conflicted files, then continue."));
    }
    fixture.runner->verify();
    EXPECT_EQ(fixture.repository->repositoryState(), RepositoryState::merge);
    // A failed pull writes no "Pull complete" line, but its state line still records normal →
    // merge.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Pulling (merge) from upstream in r"),
                                        QStringLiteral("r state after pull: normal → merge")}));
}

TEST(GitRepositoryRemotes, Queries)
{
    RepositoryOnRecorder fixture;
    GitRepository& repository = *fixture.repository;
    const QStringList head = words("symbolic-ref --quiet refs/remotes/origin/HEAD");
    // The default branch is what follows refs/remotes/origin/ in the symbolic ref's target:
    // "trunk".
    fixture.runner->expect(head, QStringLiteral("refs/remotes/origin/trunk\n"));
    EXPECT_EQ(waitForTask(repository.remote().remoteDefaultBranch(origin)), QStringLiteral("trunk"));
    // Exit 1 (no symbolic ref) gives std::nullopt rather than an error.
    fixture.runner->expect(head, {}, 1);
    EXPECT_EQ(waitForTask(repository.remote().remoteDefaultBranch(origin)), std::nullopt);

    // remoteBranchExists asks only the local remote-tracking ref. Any hash on stdout means true,
    // and exit 1 means false.
    const QStringList tracking = words("rev-parse --verify --quiet refs/remotes/origin/feature");
    fixture.runner->expect(tracking, QString(40, QLatin1Char('a')));
    EXPECT_TRUE(waitForTask(repository.remote().remoteBranchExists(origin, QStringLiteral("feature"))));
    fixture.runner->expect(tracking, {}, 1);
    EXPECT_FALSE(waitForTask(repository.remote().remoteBranchExists(origin, QStringLiteral("feature"))));

    // ls-remote's pattern matches the end of longer names too.
    const QStringList onServer = words("ls-remote --exit-code --heads origin main");
    const QString sha(40, QLatin1Char('b'));
    const struct {
        int exitCode;
        QString output;
        bool exists;
    } serverCases[] = {
        {0, sha + QStringLiteral("\trefs/heads/main\n"), true},
        {0, sha + QStringLiteral("\trefs/heads/feature/main\n"), false},
        {0, sha + QStringLiteral("\trefs/heads/feature/main\n") + sha + QStringLiteral("\trefs/heads/main\n"), true},
        {2, {}, false},
    };
    for (const auto& c : serverCases) {
        fixture.runner->expect(onServer, c.output, c.exitCode);
        EXPECT_EQ(waitForTask(repository.remote().branchExistsOnServer(origin, QStringLiteral("main"))), c.exists) << c.exitCode;
    }
    // A remote that cannot be asked gives no answer, not "no".
    fixture.runner->expect(onServer, {}, 128,
                           QStringLiteral("fatal: unable to access 'https://h/r.git/': Could not resolve host: h\n"));
    try {
        waitForTask(repository.remote().branchExistsOnServer(origin, QStringLiteral("main")));
        ADD_FAILURE() << "an unreachable remote answered";
    } catch (const GitShellError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Couldn't reach the remote. Check your internet connection."));
    }

    // pull.ff "only" selects fastForwardOnly and "true" selects merge. Exit 1, an unset key, also
    // falls back to merge.
    const QStringList pullFF = words("config --get pull.ff");
    const struct {
        int exitCode;
        QString output;
        PullStrategy strategy;
    } strategyCases[] = {
        {0, QStringLiteral("only\n"), PullStrategy::fastForwardOnly},
        {0, QStringLiteral("true\n"), PullStrategy::merge},
        {1, {}, PullStrategy::merge},
    };
    for (const auto& c : strategyCases) {
        fixture.runner->expect(pullFF, c.output, c.exitCode);
        EXPECT_EQ(waitForTask(repository.remote().defaultPullStrategy()), c.strategy) << c.output.toStdString();
    }
    // All queued answers of this test must have been consumed, in order.
    fixture.runner->verify();
}

// A remote, branch or tag that git would read as an option never reaches it.
TEST(GitRepositoryRemotes, OptionLikeNamesAreRefusedBeforeGitRuns)
{
    using Kind = GitRepositoryError::Kind;
    // A value that starts with "--" and carries a command; every operation below must reject it.
    const QString option = QStringLiteral("--upload-pack=touch x");
    // The kind shows which argument was refused. A remote name gives remoteOperationFailed, a
    // branch name gives branchNotFound, and a tag name gives tagNotFound.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        Kind kind;
    } cases[] = {
        {"fetch", [&](GitRepository& r) { return r.remote().fetch(option, {}); }, Kind::remoteOperationFailed},
        {"pull remote", [&](GitRepository& r) { return r.remote().pull(option, PullStrategy::merge, {}); },
         Kind::remoteOperationFailed},
        {"pull branch",
         [&](GitRepository& r) { return r.remote().pull(origin, option, PullStrategy::merge, PullOptions(), {}); },
         Kind::branchNotFound},
        {"push", [&](GitRepository& r) { return r.remote().push(option, false, false, {}); }, Kind::remoteOperationFailed},
        {"push branch", [&](GitRepository& r) { return r.remote().push(origin, option, false, false, PushOptions(), {}); },
         Kind::branchNotFound},
        {"publish", [&](GitRepository& r) { return r.remote().publishCurrentBranch(option); }, Kind::remoteOperationFailed},
        {"sync", [&](GitRepository& r) { return r.remote().sync(option, PullStrategy::merge, {}); }, Kind::remoteOperationFailed},
        {"tag", [&](GitRepository& r) { return r.tag().pushTag(option, origin); }, Kind::tagNotFound},
        {"delete", [&](GitRepository& r) { return r.remote().deleteRemoteBranch(option, origin); }, Kind::branchNotFound},
        {"fast-forward", [&](GitRepository& r) { return r.remote().fastForwardBranch(option, origin, QStringLiteral("x")); },
         Kind::branchNotFound},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case, with no expected calls registered.
        RepositoryOnRecorder fixture;
        try {
            waitForTask(c.operation(*fixture.repository));
            ADD_FAILURE() << c.name << " ran";
        } catch (const GitRepositoryError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
    // A single-dash name is refused too, and the description presents it as a remote that does not
    // exist.
    RepositoryOnRecorder fixture;
    try {
        waitForTask(fixture.repository->remote().fetch(QStringLiteral("-x"), {}));
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Remote operation failed: There is no remote named '-x'."));
    }
}
