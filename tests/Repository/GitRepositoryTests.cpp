/*
 * Tests how GitRepository opens a repository, reads its branch and in-progress state, counts
 * ahead/behind, reads history and reports git failures. Real-git tests build a TempRepo and open
 * it through that repo's runner, then compare results with what git made. Recorder tests use
 * RepositoryOnRecorder to script the exact git calls and answers, and verify then checks that the
 * calls matched the script. Every asynchronous call is driven to completion with waitForTask
 * before its result is checked.
 */
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Repository/GitRepository.h"
#include "support/RecordingGitRunner.h"
#include "support/RepositoryOnRecorder.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::RecordingGitRunner;
using pallix::test::TempRepo;

namespace {

// An empty path opens the repo at its root; any other path is passed as given. The repo's own
// runner is used in both cases.
std::unique_ptr<GitRepository> openRepository(const TempRepo& repo, const QString& path = {})
{
    return waitForTask(GitRepository::open(path.isEmpty() ? repo.path() : path, repo.runner()));
}

}  // namespace

// An existing folder without a repository and a path that does not exist both fail the same way.
// The error quotes the path exactly as it was given.
TEST(GitRepositoryOpening, FolderThatIsNoRepositoryFails)
{
    QTemporaryDir plain;
    const QStringList paths = {plain.path(), plain.filePath(QStringLiteral("missing"))};
    for (const QString& path : paths) {
        try {
            // No TempRepo exists here, so a LocalGitRunner is built directly.
            waitForTask(GitRepository::open(path, std::make_shared<LocalGitRunner>()));
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const GitRepositoryError& error) {
            EXPECT_EQ(error.kind(), GitRepositoryError::Kind::notAGitRepository);
            EXPECT_EQ(error.description(), QStringLiteral("'") + path + QStringLiteral("' is not a Git repository."));
        }
    }
}

TEST(GitRepositoryOpening, ReadsTheCurrentBranch)
{
    TempRepo repo;
    std::unique_ptr<GitRepository> unborn = openRepository(repo);
    // Before any commit, main already exists as the current branch, with an empty targetSHA.
    ASSERT_TRUE(unborn->currentBranch());
    EXPECT_EQ(unborn->currentBranch()->name, QStringLiteral("main"));
    EXPECT_EQ(unborn->currentBranch()->targetSHA, QString());
    EXPECT_EQ(unborn->displayName(), QStringLiteral("repo"));

    const QString first = repo.commitFile(QStringLiteral("a"), "1\n", QStringLiteral("one"));
    repo.addRemote();
    repo.commitFile(QStringLiteral("a"), "2\n", QStringLiteral("two"));
    // UpstreamCounting::on makes open count ahead/behind at once. The expected counts assume the
    // upstream sits at the first commit, so main is 1 ahead and 0 behind after the second commit.
    std::unique_ptr<GitRepository> ahead = waitForTask(
        GitRepository::open(repo.path(), repo.runner(), GitNaming(), UpstreamCounting::on));
    const BranchInfo& main = *ahead->currentBranch();
    EXPECT_EQ(main.id, QStringLiteral("refs/heads/main"));
    EXPECT_EQ(main.targetSHA, repo.head());
    EXPECT_EQ(main.upstream, QStringLiteral("refs/remotes/origin/main"));
    EXPECT_EQ(main.ahead, 1);
    EXPECT_EQ(main.behind, 0);
    EXPECT_TRUE(main.isLocal && main.isHEAD);

    // Counted only once something shows the counts, and then on every read.
    std::unique_ptr<GitRepository> uncounted = openRepository(repo);
    EXPECT_EQ(uncounted->currentBranch()->upstream, QStringLiteral("refs/remotes/origin/main"));
    // Opened without counting, the upstream is known but ahead stays 0 until
    // startCountingUpstream.
    EXPECT_EQ(uncounted->currentBranch()->ahead, 0);
    waitForTask(uncounted->startCountingUpstream());
    EXPECT_EQ(uncounted->currentBranch()->ahead, 1);
    repo.commitFile(QStringLiteral("a"), "3\n", QStringLiteral("three"));
    waitForTask(uncounted->refreshState());
    // A third commit followed by refreshState raises ahead from 1 to 2.
    EXPECT_EQ(uncounted->currentBranch()->ahead, 2);

    repo.checkout(first);
    std::unique_ptr<GitRepository> detached = openRepository(repo);
    // On a detached HEAD the branch is named "HEAD" and isn't local. aheadBehind() called without
    // a base gives nullopt.
    EXPECT_EQ(detached->currentBranch()->name, QStringLiteral("HEAD"));
    EXPECT_EQ(detached->currentBranch()->targetSHA, first);
    EXPECT_FALSE(detached->currentBranch()->isLocal);
    EXPECT_EQ(waitForTask(detached->branch().aheadBehind()), std::nullopt);
}

TEST(GitRepositoryOpening, FromASubfolderTheRepositoryIsItsRoot)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("sub/deeper/f.txt"), "1\n", QStringLiteral("one"));
    repo.writeFile(QStringLiteral("sub/deeper/f.txt"), "2\n");
    std::unique_ptr<GitRepository> repository = openRepository(repo, repo.filePath(QStringLiteral("sub/deeper")));
    // Canonical paths are compared because the root git reports may be spelled differently from
    // repo.path() before links are resolved.
    EXPECT_EQ(QFileInfo(repository->path()).canonicalFilePath(), QFileInfo(repo.path()).canonicalFilePath());
    EXPECT_EQ(repository->displayName(), QStringLiteral("repo"));
    const QList<StatusEntry> status = waitForTask(repository->workingTree().status());
    ASSERT_EQ(status.size(), 1);
    // The modified file's status path equals its tracked path, so both are relative to the root,
    // not to sub/deeper.
    EXPECT_EQ(waitForTask(repository->workingTree().listTrackedFiles()), QStringList{status[0].path});
    // Opened at its root, the path stays exactly as given.
    EXPECT_EQ(openRepository(repo)->path(), repo.path());
}

// Each in-progress operation, left stopped on a conflict or mid-way by real git.
TEST(GitRepositoryState, DetectsEveryInProgressOperation)
{
    struct Case {
        const char* name;
        QStringList arguments;
        Environment environment;
        RepositoryState expected;
    };
    // The sequence editor turns the first "pick" into "edit", so rebase -i stops on its own
    // without a conflict.
    const Environment editFirst = {{QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("sed -i 1s/^pick/edit/")}};
    const QList<Case> cases = {
        {"none", {QStringLiteral("status")}, {}, RepositoryState::normal},
        {"merge", {QStringLiteral("merge"), QStringLiteral("side")}, {}, RepositoryState::merge},
        // Since git 2.26 a plain rebase runs on the sequencer and leaves the same
        // marker as "rebase -i"; git status calls both an interactive rebase.
        {"rebase", {QStringLiteral("rebase"), QStringLiteral("side")}, {}, RepositoryState::rebaseInteractive},
        {"rebase --apply", {QStringLiteral("rebase"), QStringLiteral("--apply"), QStringLiteral("side")}, {},
         RepositoryState::rebase},
        {"rebase -i", {QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~1")}, editFirst,
         RepositoryState::rebaseInteractive},
        {"cherry-pick", {QStringLiteral("cherry-pick"), QStringLiteral("side")}, {}, RepositoryState::cherrypick},
        {"revert", {QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("HEAD~1")}, {},
         RepositoryState::revert},
        {"bisect", {QStringLiteral("bisect"), QStringLiteral("start")}, {}, RepositoryState::bisect},
    };
    for (const Case& c : cases) {
        TempRepo repo;
        repo.makeConflictingBranches();
        // Each command stops part-way, so its exit status is ignored. The "none" case runs status,
        // which starts nothing.
        repo.gitIn(repo.path(), c.arguments, c.environment);
        EXPECT_EQ(openRepository(repo)->repositoryState(), c.expected) << c.name;
    }
}

TEST(GitRepositoryState, LinkedWorktreeHasItsOwnState)
{
    TempRepo repo;
    repo.makeConflictingBranches();
    const QString linked = repo.path() + QStringLiteral("-linked");
    // The linked worktree gets branch other at main, so merging side there stops on the same
    // conflict.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"),
              QStringLiteral("other"), linked, QStringLiteral("main")});
    repo.gitIn(linked, {QStringLiteral("merge"), QStringLiteral("side")});

    EXPECT_EQ(openRepository(repo, linked)->repositoryState(), RepositoryState::merge);
    // The merge exists only in the linked worktree, so the main worktree still reads normal.
    EXPECT_EQ(openRepository(repo)->repositoryState(), RepositoryState::normal);
    // The linked folder lies beside repo.path(), not inside it, so it is removed here.
    QDir(linked).removeRecursively();
}

TEST(GitRepositoryState, RefreshPublishesOnlyChanges)
{
    TempRepo repo;
    repo.makeConflictingBranches();
    repo.gitUnchecked({QStringLiteral("merge"), QStringLiteral("side")});
    std::unique_ptr<GitRepository> repository = openRepository(repo);
    ASSERT_EQ(repository->repositoryState(), RepositoryState::merge);
    int stateSignals = 0;
    int branchSignals = 0;
    QObject::connect(repository.get(), &GitRepository::repositoryStateChanged, repository.get(), [&] { ++stateSignals; });
    QObject::connect(repository.get(), &GitRepository::currentBranchChanged, repository.get(), [&] { ++branchSignals; });

    // Refreshing an unchanged merge state emits nothing.
    waitForTask(repository->refreshState());
    EXPECT_EQ(stateSignals, 0);
    repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
    waitForTask(repository->refreshState());
    // Aborting the merge changes the state but not the branch, so only repositoryStateChanged
    // fires.
    EXPECT_EQ(stateSignals, 1);
    EXPECT_EQ(repository->repositoryState(), RepositoryState::normal);
    EXPECT_EQ(branchSignals, 0);

    repo.checkout(QStringLiteral("side"));
    waitForTask(repository->refreshState());
    // Checking out side changes the branch, so currentBranchChanged fires once.
    EXPECT_EQ(branchSignals, 1);
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("side"));
}

namespace {

QString withNuls(QString text)
{
    // Expected output is written with '|' where git prints NUL, e.g. "a|b" becomes a, NUL, b. The
    // replace works on the copy taken by value.
    return text.replace(QLatin1Char('|'), QLatin1Char('\0'));
}

// Asks for-each-ref for each ref name with its ahead-behind count against refs/heads/main.
const QString aheadBehindFormat = QStringLiteral("--format=%(refname)%00%(ahead-behind:refs/heads/main)");

// The base is looked up as a local branch before anything is counted.
const QStringList baseProbe{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                            QStringLiteral("refs/heads/main")};

}  // namespace

TEST(GitRepositoryAheadBehind, BeforeGit241CountsEachBranchWithItsOwnRevList)
{
    test::RepositoryOnRecorder fixture;
    auto& runner = fixture.runner;
    auto& repository = fixture.repository;
    // The probe answers with an id, so main resolves as a local branch and counting goes ahead.
    runner->expect(baseProbe, QString(40, QLatin1Char('a')) + QLatin1Char('\n'));
    runner->expect({QStringLiteral("version")}, QStringLiteral("git version 2.40.1\n"));
    QString branchLines;
    for (int i = 0; i < 30; ++i)
        branchLines += withNuls(QStringLiteral("refs/heads/b%1|%2||||\n").arg(i).arg(QString(40, QLatin1Char('c'))));
    runner->expect({QStringLiteral("for-each-ref"),
                    QStringLiteral("--format=%(refname)%00%(objectname)%00%(upstream)%00%(upstream:track)%00%(HEAD)")},
                   branchLines);
    // Version 2.40.1 lacks the one-call path, so each branch gets its own rev-list main...bX. Its
    // left count is commits only in main (behind) and its right count is commits only in bX
    // (ahead).
    for (int i = 0; i < 30; ++i)
        runner->expect({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                        QStringLiteral("refs/heads/main...refs/heads/b%1").arg(i)},
                       QStringLiteral("%1\t%2\n").arg(i).arg(i + 100));

    const QHash<QString, AheadBehind> counts = waitForTask(repository->branch().aheadBehind(QStringLiteral("main")));
    ASSERT_EQ(counts.size(), 30);
    // For b7 the answer "7\t107" becomes AheadBehind{107, 7}: ahead first, from the right column.
    // Keys drop the refs/heads/ prefix.
    EXPECT_EQ(counts.value(QStringLiteral("b7")), (AheadBehind{107, 7}));
    runner->verify();
}

TEST(GitRepositoryAheadBehind, FromGit241OneForEachRefCountsAll)
{
    test::RepositoryOnRecorder fixture;
    auto& runner = fixture.runner;
    auto& repository = fixture.repository;
    runner->expect(baseProbe, QString(40, QLatin1Char('a')) + QLatin1Char('\n'));
    runner->expect({QStringLiteral("version")}, QStringLiteral("git version 2.41.0\n"));
    runner->expect({QStringLiteral("for-each-ref"), aheadBehindFormat, QStringLiteral("refs/heads/")},
                   withNuls(QStringLiteral("refs/heads/main|0 0\nrefs/heads/feature|3 1\n")));
    const QHash<QString, AheadBehind> counts = waitForTask(repository->branch().aheadBehind(QStringLiteral("main")));
    EXPECT_EQ(counts.value(QStringLiteral("feature")), (AheadBehind{3, 1}));

    // The version is asked once per repository.
    runner->expect(baseProbe, QString(40, QLatin1Char('a')) + QLatin1Char('\n'));
    // No version call is scripted for the second count, since the version read before is reused.
    runner->expect({QStringLiteral("for-each-ref"), aheadBehindFormat, QStringLiteral("refs/heads/")}, QString());
    waitForTask(repository->branch().aheadBehind(QStringLiteral("main")));
    runner->verify();
}

TEST(GitRepositoryAheadBehind, RealGitAgreesWithTheCounts)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a"), "1\n", QStringLiteral("one"));
    repo.createBranch(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("a"), "2\n", QStringLiteral("two on main"));
    repo.checkout(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("b"), "1\n", QStringLiteral("one on feature"));
    repo.commitFile(QStringLiteral("b"), "2\n", QStringLiteral("two on feature"));
    std::unique_ptr<GitRepository> repository = openRepository(repo);

    const QHash<QString, AheadBehind> counts = waitForTask(repository->branch().aheadBehind(QStringLiteral("main")));
    // feature has two commits of its own and lacks one from main, giving {2, 1}; main compared
    // with itself gives {0, 0}.
    EXPECT_EQ(counts.value(QStringLiteral("feature")), (AheadBehind{2, 1}));
    EXPECT_EQ(counts.value(QStringLiteral("main")), (AheadBehind{0, 0}));
}

TEST(GitRepositoryReading, RevisionsThatLookLikeOptionsNeverReachGit)
{
    test::RepositoryOnRecorder fixture;
    auto& runner = fixture.runner;
    auto& repository = fixture.repository;
    // A revision that starts with "--" would be read by git as an option.
    const QString hostile = QStringLiteral("--output=/tmp/owned");
    try {
        waitForTask(repository->history().commitDetail(hostile));
        ADD_FAILURE() << "expected commitNotFound";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Commit '--output=/tmp/owned' not found."));
    }
    EXPECT_THROW(waitForTask(repository->history().log(10, 0, hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository->history().compareBranches(QStringLiteral("main"), hostile)), GitRepositoryError);
    // No expectations were registered, so verify passing shows none of the three calls reached
    // git.
    runner->verify();
}

TEST(GitRepositoryReading, LogPagesAndCommitDetail)
{
    TempRepo repo;
    QStringList ids;
    for (int i = 1; i <= 5; ++i)
        ids.prepend(repo.commitFile(QStringLiteral("f"), QByteArray::number(i), QStringLiteral("commit %1").arg(i)));
    std::unique_ptr<GitRepository> repository = openRepository(repo);

    // log(2, 1, ...) skips one commit and returns the next two, ids[1] and ids[2], newest first.
    const QList<CommitInfo> page = waitForTask(repository->history().log(2, 1, std::nullopt));
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].id, ids[1]);
    EXPECT_EQ(page[1].id, ids[2]);
    EXPECT_EQ(page[0].parentIDs, QStringList{ids[2]});

    const CommitInfo root = waitForTask(repository->history().commitDetail(ids.last()));
    EXPECT_TRUE(root.parentIDs.isEmpty());
    EXPECT_EQ(root.summary, QStringLiteral("commit 1"));
    EXPECT_EQ(root.authorName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(root.committerDate, QDateTime(QDate(2024, 1, 15), QTime(10, 1), Qt::UTC));
    EXPECT_FALSE(root.isSigned);

    // The commits after ids[3] up to ids[0], newest first; ids[3] itself is left out.
    EXPECT_EQ(waitForTask(repository->history().commitIDs(ids[3], ids[0])), (QStringList{ids[0], ids[1], ids[2]}));
    EXPECT_TRUE(waitForTask(repository->history().isAncestor(ids[3], ids[0])));
    EXPECT_FALSE(waitForTask(repository->history().isAncestor(ids[0], ids[3])));
    EXPECT_EQ(waitForTask(repository->history().nameRelativeToRefs(ids[1])), QStringLiteral("main~1"));
}

// The sentence sums git's words up; the words themselves stay in the error.
TEST(GitRepositoryFailures, KeepGitsTextAsDetails)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("one"));
    // Two blobs whose SHA-1 ids both start with "6d80".
    for (const QByteArray& content : {QByteArray("ambiguous 83\n"), QByteArray("ambiguous 258\n")})
        repo.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, content);
    std::unique_ptr<GitRepository> repository = openRepository(repo);

    try {
        // "6d80" matches two objects, so the kind is ambiguousRevision, name keeps the prefix and
        // details keep git's hint listing the candidates.
        waitForTask(repository->history().commitDetail(QStringLiteral("6d80")));
        ADD_FAILURE() << "an ambiguous short hash was read";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), GitRepositoryError::Kind::ambiguousRevision);
        EXPECT_EQ(error.name(), QStringLiteral("6d80"));
        EXPECT_TRUE(error.details().contains(QStringLiteral("hint: The candidates are:"))) << error.details().toStdString();
    }
    try {
        // The repo has a single commit, so HEAD~999 names nothing. The error is caught as the base
        // Error: its description is the summary sentence and its details hold git's own words.
        waitForTask(repository->merge().merge(QStringLiteral("HEAD~999")));
        ADD_FAILURE() << "a merge of nothing succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), QStringLiteral("No commit, branch or tag named 'HEAD~999' was found."));
        EXPECT_TRUE(error.details().contains(QStringLiteral("not something we can merge")))
            << error.details().toStdString();
    }
}
