#include "Core/WaitFor.h"
#include "Git/GitShell.h"
#include "Structure/RepositoryWatcher.h"
#include "support/ManualDelay.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pallix {
namespace {

using test::ManualDelay;
using test::TempRepo;

// Milliseconds to wait for one file event or signal before a test fails.
constexpr int eventWait = 10000;

class RepositoryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first")); }

    // A limit of nullopt is passed to setWatchLimit unchanged; the polling case passes 1.
    void start(const QString& folder, std::optional<int> watchLimit = std::nullopt)
    {
        watcher = std::make_unique<RepositoryWatcher>(GitShell(folder, repo.runner()), 0.0, [this] { ++changes; });
        // The watcher owns each delay it makes; debounce keeps a raw pointer to the newest one so
        // a test can read its schedules or fire it by hand.
        watcher->setDebounceFactory([this] {
            auto delay = std::make_unique<ManualDelay>();
            debounce = delay.get();
            return delay;
        });
        watcher->setWatchLimit(watchLimit);
        // A short poll interval keeps the polling case fast.
        watcher->setPollInterval(std::chrono::milliseconds(20));
        QSignalSpy started(watcher.get(), &RepositoryWatcher::started);
        waitForTask(watcher->start());
        ASSERT_TRUE(watcher->watch());
        // started may already have been emitted while start() ran, so its count is checked before
        // waiting for it.
        ASSERT_TRUE(started.count() > 0 || started.wait(eventWait));
        // The spy is made after the watch exists, since it connects to the watch object itself;
        // index 1 of each batch is read as its relevance.
        batches = std::make_unique<QSignalSpy>(watcher->watch(), &FileWatcher::batchObserved);
    }

    // Skips batches of relevance 0; a timeout gives -1, which also ends the loop, so the caller's
    // comparison fails instead of looping on.
    int nextRelevantBatch()
    {
        for (;;) {
            const int relevant = nextBatchRelevance();
            if (relevant != 0)
                return relevant;
        }
    }

    // The relevance of the next delivered batch.
    int nextBatchRelevance()
    {
        if (batches->isEmpty() && !batches->wait(eventWait))
            return -1;
        // Takes the oldest queued batch, so batches are read in the order they arrived.
        return batches->takeFirst().at(1).toInt();
    }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    TempRepo repo;
    std::unique_ptr<RepositoryWatcher> watcher;
    ManualDelay* debounce = nullptr;
    std::unique_ptr<QSignalSpy> batches;
    int changes = 0;
};

TEST_F(RepositoryWatcherTest, ATrackedFileAndHeadAreChangesAndGitsBookkeepingIsNot)
{
    start(repo.path());
    EXPECT_EQ(watcher->layout()->workTree, QFile::encodeName(repo.path()));
    // Writes to the index lock and the HEAD reflog come first; only the a.txt edit should count,
    // giving a relevant batch of 1 and a single debounce schedule.
    write(repo.filePath(QStringLiteral(".git/index.lock")), "");
    write(repo.filePath(QStringLiteral(".git/logs/HEAD")), "");
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    EXPECT_EQ(nextRelevantBatch(), 1);
    EXPECT_EQ(debounce->schedules, 1);
    // Firing the manual delay runs the change callback once.
    debounce->fire();
    EXPECT_EQ(changes, 1);
}

TEST_F(RepositoryWatcherTest, ALinkedWorktreeSeesTheMainRepositorysBranchesButNotItsReflogs)
{
    const QString worktree = repo.path() + QStringLiteral("-linked");
    // The linked worktree sits beside the repository folder, at its path plus "-linked", so it is
    // removed by hand at the end.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
              QStringLiteral("side"), worktree});
    start(worktree);
    ASSERT_TRUE(watcher->layout()->isLinkedWorktree());
    // Exactly two watched paths for a linked worktree.
    EXPECT_EQ(watcher->watch()->paths().size(), 2);

    // A write to the main repository's reflog for main arrives as a batch of relevance 0 and
    // schedules nothing.
    write(repo.filePath(QStringLiteral(".git/logs/refs/heads/main")), "x\n");
    EXPECT_EQ(nextBatchRelevance(), 0);
    EXPECT_FALSE(debounce->isPending());

    // A commit in the main repository moves main, which this worktree does count as a change.
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("moves main"));
    ASSERT_GT(nextRelevantBatch(), 0);
    debounce->fire();
    EXPECT_EQ(changes, 1);
    QDir(worktree).removeRecursively();
}

TEST_F(RepositoryWatcherTest, PastTheWatchLimitChangesAreFoundByPolling)
{
    QDir(repo.path()).mkpath(QStringLiteral("src/deep"));
    repo.commitFile(QStringLiteral("src/deep/b.txt"), "b\n", QStringLiteral("deep file"));
    // A limit of 1 cannot cover src/deep, so the watcher switches to polling; the edit is then
    // found by polling instead of a watch.
    start(repo.path(), 1);
    // Once polling has begun, change a file no watch covers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->isPolling(); }, eventWait));
    EXPECT_EQ(changes, 0);
    repo.writeFile(QStringLiteral("src/deep/b.txt"), "changed\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, eventWait));
}

TEST_F(RepositoryWatcherTest, ANewerStartOrAStopWins)
{
    watcher = std::make_unique<RepositoryWatcher>(GitShell(repo.path(), repo.runner()), 0.0, [] {});
    // Two overlapping starts; the second finishes first and its watch must survive the first
    // finishing later.
    QCoro::Task<void> first = watcher->start();
    QCoro::Task<void> second = watcher->start();
    waitForTask(std::move(second));
    FileWatcher* const newest = watcher->watch();
    ASSERT_NE(newest, nullptr);
    // The older start, finishing later, leaves the newer one's watch alone.
    waitForTask(std::move(first));
    EXPECT_EQ(watcher->watch(), newest);
    // Generation counts both starts, so it ends at 2.
    EXPECT_EQ(watcher->generation(), 2);

    // A stop during a start wins: the start ends without leaving a watch behind.
    QCoro::Task<void> stopped = watcher->start();
    watcher->stop();
    waitForTask(std::move(stopped));
    EXPECT_EQ(watcher->watch(), nullptr);
}

TEST_F(RepositoryWatcherTest, ALargeTreeLeavesFoldersGitIgnoresUnwatched)
{
    repo.commitFile(QStringLiteral(".gitignore"), "build/\n", QStringLiteral("ignore build"));
    QDir(repo.path()).mkpath(QStringLiteral("build/a/b"));
    QDir(repo.path()).mkpath(QStringLiteral("src"));
    watcher = std::make_unique<RepositoryWatcher>(GitShell(repo.path(), repo.runner()), 0.0, [] {});
    // A threshold of 3 folders, low enough that this tree counts as large, so the folder
    // .gitignore names ("build/") is excluded and src is not.
    watcher->setLargeTreeFolderCount(3);
    waitForTask(watcher->start());
    ASSERT_TRUE(watcher->watch());
    EXPECT_TRUE(watcher->watch()->excludedPaths().contains(QFile::encodeName(repo.path()) + "/build"));
    EXPECT_FALSE(watcher->watch()->excludedPaths().contains(QFile::encodeName(repo.path()) + "/src"));

    // A fresh watcher with its default threshold, which this tree does not reach, excludes
    // nothing.
    watcher = std::make_unique<RepositoryWatcher>(GitShell(repo.path(), repo.runner()), 0.0, [] {});
    waitForTask(watcher->start());
    EXPECT_FALSE(watcher->watch()->excludedPaths().contains(QFile::encodeName(repo.path()) + "/build"));
}

}  // namespace
}  // namespace pallix
