// Merge, rebase, cherry-pick, revert and bisect: exact vectors, the state
// re-detection and its log line after each, also when git stops on a
// conflict; continuing and aborting by the state on disk; and real git.
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

using namespace pallix;
using namespace pallix::test;

namespace {

// GIT_EDITOR=true makes any editor git opens exit at once with success, so continuing never waits
// for input.
const Environment noEditor{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
// A full 40-character commit id, so it is passed to git as given.
const QString sha(40, QLatin1Char('c'));

QStringList withSha(const char* text)
{
    // Appends the commit id as the last argument, for example withSha("cherry-pick") gives
    // cherry-pick followed by the 40 'c' characters.
    return words(text) << sha;
}

}  // namespace

TEST(GitRepositoryMerging, VectorsAndStateLines)
{
    // After each operation the repository re-reads its current branch (branchRead) and logs the
    // state change. Operations log "r state after <op>:" while aborts and bisect reset log plain
    // "r state:". bisectBad(nullopt) passes no revision, so git marks HEAD. With no marker on
    // disk, continueOperation and abortOperation run nothing and log nothing.
    runOperationCases({
        {"merge", [](GitRepository& r) { return r.merge().merge(QStringLiteral("feature")); },
         {{words("merge feature")}, branchRead},
         {QStringLiteral("Merging feature into main in r"), QStringLiteral("r state after merge: normal → normal")}},
        {"rebase", [](GitRepository& r) { return r.merge().rebase(QStringLiteral("origin/main")); },
         {{words("rebase origin/main")}, branchRead},
         {QStringLiteral("Rebasing onto origin/main in r"), QStringLiteral("r state after rebase: normal → normal")}},
        {"cherry-pick", [](GitRepository& r) { return r.merge().cherryPick(sha); }, {{withSha("cherry-pick")}, branchRead},
         {QStringLiteral("Cherry-picking ") + sha + QStringLiteral(" in r"),
          QStringLiteral("r state after cherry-pick: normal → normal")}},
        {"revert never opens an editor", [](GitRepository& r) { return r.merge().revert(sha); },
         {{withSha("revert --no-edit")}, branchRead},
         {QStringLiteral("Reverting ") + sha + QStringLiteral(" in r"),
          QStringLiteral("r state after revert: normal → normal")}},
        {"continue a rebase", [](GitRepository& r) { return r.merge().continueRebase(); },
         {{words("rebase --continue"), 0, {}, {}, noEditor}, branchRead},
         {QStringLiteral("Continuing rebase in r"), QStringLiteral("r state after continue-rebase: normal → normal")}},
        {"abort merge", [](GitRepository& r) { return r.merge().abortMerge(); }, {{words("merge --abort")}, branchRead},
         {QStringLiteral("Aborting merge in r"), QStringLiteral("r state: normal → normal")}},
        {"abort rebase", [](GitRepository& r) { return r.merge().abortRebase(); }, {{words("rebase --abort")}, branchRead},
         {QStringLiteral("Aborting rebase in r"), QStringLiteral("r state: normal → normal")}},
        {"abort cherry-pick", [](GitRepository& r) { return r.merge().abortCherryPick(); },
         {{words("cherry-pick --abort")}, branchRead},
         {QStringLiteral("Aborting cherry-pick in r"), QStringLiteral("r state: normal → normal")}},
        {"abort revert", [](GitRepository& r) { return r.merge().abortRevert(); }, {{words("revert --abort")}, branchRead},
         {QStringLiteral("Aborting revert in r"), QStringLiteral("r state: normal → normal")}},
        {"bisect start", [](GitRepository& r) { return r.merge().bisectStart(); }, {{words("bisect start")}, branchRead},
         {QStringLiteral("Starting bisect in r"), QStringLiteral("r state after bisect: normal → normal")}},
        {"bisect bad at HEAD", [](GitRepository& r) { return r.merge().bisectBad(std::nullopt); },
         {{words("bisect bad")}, branchRead},
         {QStringLiteral("Bisect bad in r"), QStringLiteral("r state after bisect: normal → normal")}},
        {"bisect good at a commit", [](GitRepository& r) { return r.merge().bisectGood(sha); },
         {{withSha("bisect good")}, branchRead},
         {QStringLiteral("Bisect good ") + sha + QStringLiteral(" in r"),
          QStringLiteral("r state after bisect: normal → normal")}},
        {"bisect reset", [](GitRepository& r) { return r.merge().bisectReset(); }, {{words("bisect reset")}, branchRead},
         {QStringLiteral("Resetting bisect in r"), QStringLiteral("r state: normal → normal")}},
        {"continue with nothing in progress does nothing", [](GitRepository& r) { return r.merge().continueOperation(); }, {},
         {}},
        {"abort with nothing in progress does nothing", [](GitRepository& r) { return r.merge().abortOperation(); }, {}, {}},
    });
}

// Continue and abort go by the marker files in the git directory.
TEST(GitRepositoryMerging, ContinueAndAbortFollowTheStateOnDisk)
{
    // Each row maps a marker in the git directory to a state, the verb for --continue and the
    // abort command. Both rebase-merge and rebase-apply mean rebase. Bisect has no verb, so
    // continuing a bisect does nothing.
    const struct {
        const char* marker;
        RepositoryState state;
        const char* verb;
        QStringList abortCall;
        const char* abortLog;
    } cases[] = {
        {"MERGE_HEAD", RepositoryState::merge, "merge", words("merge --abort"), "Aborting merge in r"},
        {"rebase-merge", RepositoryState::rebase, "rebase", words("rebase --abort"), "Aborting rebase in r"},
        {"rebase-apply", RepositoryState::rebase, "rebase", words("rebase --abort"), "Aborting rebase in r"},
        {"CHERRY_PICK_HEAD", RepositoryState::cherrypick, "cherry-pick", words("cherry-pick --abort"),
         "Aborting cherry-pick in r"},
        {"REVERT_HEAD", RepositoryState::revert, "revert", words("revert --abort"), "Aborting revert in r"},
        {"BISECT_LOG", RepositoryState::bisect, nullptr, words("bisect reset"), "Resetting bisect in r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        const QString marker = QStringLiteral("/r/.git/") + QString::fromLatin1(c.marker);
        // The display name is the old state quoted in the abort's state line.
        const QString name = repositoryStateDisplayName(c.state);
        {
            RepositoryOnRecorder fixture;
            // Only the marker is placed; continue finds the state without a prior refreshState.
            fixture.runner->files.insert(marker, {});
            if (c.verb) {
                fixture.runner->expect(RecordingGitRunner::Expectation{
                    QStringList{QString::fromLatin1(c.verb), QStringLiteral("--continue")}, {}, std::nullopt, noEditor});
                fixture.expectCurrentBranchRead();
            }
            RepositoryLog log;
            waitForTask(fixture.repository->merge().continueOperation());
            fixture.runner->verify();
            if (c.verb)
                EXPECT_EQ(log.lines().value(0), QStringLiteral("Continuing %1 in r").arg(QString::fromLatin1(c.verb)));
            else
                EXPECT_TRUE(log.lines().isEmpty());
        }
        {
            RepositoryOnRecorder fixture;
            fixture.runner->files.insert(marker, {});
            // refreshState reads the branch too, so its expectation comes first, then the abort
            // and the branch re-read after it.
            fixture.expectCurrentBranchRead();
            waitForTask(fixture.repository->refreshState());
            fixture.runner->expect(c.abortCall);
            fixture.expectCurrentBranchRead();
            RepositoryLog log;
            waitForTask(fixture.repository->merge().abortOperation());
            fixture.runner->verify();
            EXPECT_EQ(log.lines().value(0), QString::fromLatin1(c.abortLog));
            // The line records the change from the marker's state, published by refreshState, to
            // normal.
            EXPECT_EQ(log.lines().value(1), QStringLiteral("r state: %1 → normal").arg(name));
        }
    }
}

// The published state can be older than the disk's: continue goes by the disk.
TEST(GitRepositoryMerging, ContinueGoesByTheStateOnDisk)
{
    RepositoryOnRecorder fixture;
    // refreshState publishes cherry-pick; the disk is then switched to REVERT_HEAD without
    // refreshing.
    fixture.runner->files.insert(QStringLiteral("/r/.git/CHERRY_PICK_HEAD"), {});
    fixture.expectCurrentBranchRead();
    waitForTask(fixture.repository->refreshState());
    fixture.runner->files.remove(QStringLiteral("/r/.git/CHERRY_PICK_HEAD"));
    fixture.runner->files.insert(QStringLiteral("/r/.git/REVERT_HEAD"), {});
    fixture.runner->expect(RecordingGitRunner::Expectation{words("revert --continue"), {}, std::nullopt, noEditor});
    fixture.expectCurrentBranchRead();
    RepositoryLog log;
    waitForTask(fixture.repository->merge().continueOperation());
    fixture.runner->verify();
    // The old state comes from what was published earlier, the new one from the disk re-read after
    // continuing.
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Continuing revert in r"),
                                        QStringLiteral("r state after continue-revert: cherry-pick → revert")}));
}

// The operations that can stop on a conflict publish the state first, then fail.
TEST(GitRepositoryMerging, StopOnAConflictPublishesTheStateThenFails)
{
    // Git's conflict output on stderr, returned with exit code 1, is what the operations recognize
    // as a stop on a conflict.
    const QString conflict = QStringLiteral("error: could not apply 1234567... change\nCONFLICT (content): x\n");
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        QStringList call;
        const char* marker;
        RepositoryState state;
        const char* stateLine;
    } cases[] = {
        {"merge", [](GitRepository& r) { return r.merge().merge(QStringLiteral("side")); }, words("merge side"), "MERGE_HEAD",
         RepositoryState::merge, "r state after merge: normal → merge"},
        {"rebase", [](GitRepository& r) { return r.merge().rebase(QStringLiteral("side")); }, words("rebase side"),
         "rebase-merge", RepositoryState::rebase, "r state after rebase: normal → rebase"},
        {"cherry-pick", [](GitRepository& r) { return r.merge().cherryPick(sha); }, withSha("cherry-pick"),
         "CHERRY_PICK_HEAD", RepositoryState::cherrypick, "r state after cherry-pick: normal → cherry-pick"},
        {"revert", [](GitRepository& r) { return r.merge().revert(sha); }, withSha("revert --no-edit"), "REVERT_HEAD",
         RepositoryState::revert, "r state after revert: normal → revert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryOnRecorder fixture;
        // The marker is on disk when the branch is re-read, so re-detection finds the state git
        // left behind.
        fixture.runner->expect(c.call, {}, 1, conflict);
        fixture.runner->files.insert(QStringLiteral("/r/.git/") + QString::fromLatin1(c.marker), {});
        fixture.expectCurrentBranchRead();
        RepositoryLog log;
        try {
            waitForTask(c.operation(*fixture.repository));
            ADD_FAILURE() << "no failure";
        } catch (const GitShellError& error) {
            // The conflict becomes a GitShellError with a user-facing description instead of git's
            // raw stderr.
            EXPECT_EQ(error.description(),
                      QStringLiteral("There are conflicts to resolve. Fix the conflicted files, then continue."));
        }
        fixture.runner->verify();
        // The state is published even though the operation threw.
        EXPECT_EQ(fixture.repository->repositoryState(), c.state);
        EXPECT_EQ(log.lines().value(1), QString::fromUtf8(c.stateLine));
    }
}

TEST(GitRepositoryMerging, RevisionsThatLookLikeOptionsNeverReachGit)
{
    // Contains a space and starts with "--"; each of the six operations must reject it with
    // GitRepositoryError.
    const QString option = QStringLiteral("--exec=touch x");
    const std::function<QCoro::Task<void>(GitRepository&)> operations[] = {
        [&](GitRepository& r) { return r.merge().merge(option); },
        [&](GitRepository& r) { return r.merge().rebase(option); },
        [&](GitRepository& r) { return r.merge().cherryPick(option); },
        [&](GitRepository& r) { return r.merge().revert(option); },
        [&](GitRepository& r) { return r.merge().bisectBad(option); },
        [&](GitRepository& r) { return r.merge().bisectGood(option); },
    };
    for (const auto& operation : operations) {
        RepositoryOnRecorder fixture;
        EXPECT_THROW(waitForTask(operation(*fixture.repository)), GitRepositoryError);
    }
}

// Real git: a bisect over five commits finds the first bad one, and the log
// records the marks.
TEST(GitRepositoryMerging, BisectFindsTheFirstBadCommit)
{
    TempRepo repo;
    QStringList commits;
    // Five commits each rewrite file n with their number; commits[0] holds c1 and commits[4] holds
    // HEAD.
    for (int i = 1; i <= 5; ++i)
        commits.append(repo.commitFile(QStringLiteral("n"), QByteArray::number(i), QStringLiteral("c%1").arg(i)));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    waitForTask(repository->merge().bisectStart());
    EXPECT_EQ(repository->repositoryState(), RepositoryState::bisect);
    // HEAD (c5) is marked bad and c1 good, leaving c2 to c4 for git to test.
    waitForTask(repository->merge().bisectBad(std::nullopt));
    waitForTask(repository->merge().bisectGood(commits[0]));
    // Commit 3 broke it: git checks out one commit after another until it knows.
    for (int step = 0; step < 4 && !waitForTask(repository->merge().bisectLog()).contains(QStringLiteral("first bad commit"));
         ++step) {
        // indexOf returns -1 for an unknown id, giving 0, so the assertion fails if git checked
        // out something outside the list.
        const qsizetype number = commits.indexOf(repository->currentBranch()->targetSHA) + 1;
        ASSERT_GT(number, 0);
        // Commits 3 to 5 count as bad and 1 to 2 as good, so git must settle on c3.
        if (number >= 3)
            waitForTask(repository->merge().bisectBad(std::nullopt));
        else
            waitForTask(repository->merge().bisectGood(std::nullopt));
    }
    // refs/bisect/bad is read from git directly and must point at commits[2], the third commit.
    EXPECT_EQ(QString::fromUtf8(repo.git(words("rev-parse refs/bisect/bad"))).trimmed(), commits[2]);
    const QString log = waitForTask(repository->merge().bisectLog());
    // bisectLog returns exactly what "git bisect log" prints.
    EXPECT_EQ(log, QString::fromUtf8(repo.git(words("bisect log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("git bisect good ") + commits[0]));
    waitForTask(repository->merge().bisectReset());
    // After the reset the state returns to normal, HEAD is back on main, and bisectLog gives an
    // empty string.
    EXPECT_EQ(repository->repositoryState(), RepositoryState::normal);
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("main"));
    EXPECT_EQ(waitForTask(repository->merge().bisectLog()), QString());
}
