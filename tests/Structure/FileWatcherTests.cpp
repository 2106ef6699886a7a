/*
 * Tests the file-watching stack in two parts. The first part checks, as tables, the path filter's
 * fixed rules, its path translation, and how RepositoryLayout parses git's output and judges
 * relevance. The second part runs a FileWatcher on real folders. The fixture builds a temporary
 * work tree and starts a watcher whose predicate records every path it is asked about and always
 * answers true, and whose callback counts calls. The debounce is replaced by a ManualDelay that
 * the test fires by hand, and batches and limit reports are read through QSignalSpy.
 */
#include "Structure/FileEventFilter.h"
#include "Structure/FileWatcher.h"
#include "Structure/RepositoryLayout.h"
#include "support/ManualDelay.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pallix {
namespace {

using test::ManualDelay;

// Filter and layout rules: a table each.

struct RelevanceCase {
    const char* path;
    bool relevant;
};

class BuiltInRelevance : public ::testing::TestWithParam<RelevanceCase> {};

TEST_P(BuiltInRelevance, KeepsOnlyPathsThatCanChangeWhatIsShown)
{
    EXPECT_EQ(FileEventFilter::passesBuiltInRules(GetParam().path), GetParam().relevant) << GetParam().path;
}

// Lock files, objects, logs, FETCH_HEAD and the .git folder itself are dropped, while HEAD, index,
// refs and ORIG_HEAD are kept. The rules only apply inside .git, so "/r/objects/x" and
// "/r/.gitignore" pass.
INSTANTIATE_TEST_SUITE_P(Paths, BuiltInRelevance,
                         ::testing::Values(RelevanceCase{"/r/.git/index.lock", false},
                                           RelevanceCase{"/r/.git/refs/heads/main.lock", false},
                                           RelevanceCase{"/r/.git/objects/ab/cdef", false},
                                           RelevanceCase{"/r/.git/logs/HEAD", false},
                                           RelevanceCase{"/r/.git/gk/state", false},
                                           RelevanceCase{"/r/.git/FETCH_HEAD", false},
                                           RelevanceCase{"/r/.git", false},
                                           RelevanceCase{"/r/.git/HEAD", true},
                                           RelevanceCase{"/r/.git/index", true},
                                           RelevanceCase{"/r/.git/refs/heads/main", true},
                                           RelevanceCase{"/r/.git/ORIG_HEAD", true},
                                           RelevanceCase{"/r/src/main.c", true},
                                           RelevanceCase{"/r/objects/x", true},
                                           RelevanceCase{"/r/.gitignore", true}));

TEST(FileEventFilter, TranslatesResolvedPathsBackAndAsksThePredicate)
{
    // The filter maps the resolved path back to the path as given, and the predicate rejects names
    // ending in .o.
    const FileEventFilter filter({{"/private/tmp/repo", "/tmp/repo"}},
                                 [](const QByteArray& path) { return !path.endsWith(".o"); });
    EXPECT_EQ(filter.translate("/private/tmp/repo/a.txt"), "/tmp/repo/a.txt");
    EXPECT_EQ(filter.translate("/private/tmp/repo"), "/tmp/repo");
    // Only a whole path component matches: "/private/tmp/repository" is not inside
    // "/private/tmp/repo", so it stays unchanged.
    EXPECT_EQ(filter.translate("/private/tmp/repository/a.txt"), "/private/tmp/repository/a.txt");
    EXPECT_TRUE(filter.isRelevant("/tmp/repo/a.txt"));
    EXPECT_FALSE(filter.isRelevant("/tmp/repo/a.o"));
    // The built-in rules come first: index.lock is dropped even though the predicate would accept
    // it.
    EXPECT_FALSE(filter.isRelevant("/tmp/repo/.git/index.lock"));
}

TEST(RepositoryLayout, ParsesGitsThreeLinesAndRefusesAnythingElse)
{
    // The three lines are the work tree, its git folder and the common git folder, each ending in
    // a newline.
    EXPECT_EQ(RepositoryLayout::parse("/r\n/r/.git\n/r/.git\n"), (RepositoryLayout{"/r", "/r/.git", "/r/.git"}));
    EXPECT_FALSE(RepositoryLayout::parse("/r\n/r/.git\n"));
    // Two lines are refused, and so are relative paths.
    EXPECT_FALSE(RepositoryLayout::parse("/r\n.git\n.git\n"));
}

TEST(RepositoryLayout, WatchesTheMainRepositoryOfALinkedWorktreeAndDecidesRelevance)
{
    const RepositoryLayout ordinary{"/r", "/r/.git", "/r/.git"};
    const RepositoryLayout linked{"/w", "/r/.git/worktrees/w", "/r/.git"};
    // An ordinary repository's git folder lies inside its work tree, so one watch covers both. A
    // linked worktree also needs the common folder watched, because its git folder lives there.
    EXPECT_EQ(ordinary.watchedPaths(), QList<QByteArray>{"/r"});
    EXPECT_EQ(linked.watchedPaths(), (QList<QByteArray>{"/w", "/r/.git"}));

    // For the linked worktree, its own folder under worktrees counts except for its logs. In the
    // common folder, refs, packed-refs and config count, but the main worktree's HEAD and index do
    // not. "/wx" is not inside "/w", even though it starts with the same letters.
    const struct {
        const RepositoryLayout& layout;
        const char* path;
        bool relevant;
    } cases[] = {
        {ordinary, "/r/a.txt", true},
        {ordinary, "/r/.git/HEAD", true},
        {ordinary, "/r/.git/worktrees/w/HEAD", false},
        {ordinary, "/r/.git/logs/refs/heads/main", false},
        {linked, "/w/a.txt", true},
        {linked, "/r/.git/worktrees/w/HEAD", true},
        {linked, "/r/.git/worktrees/w/logs/HEAD", false},
        {linked, "/r/.git/refs/heads/main", true},
        {linked, "/r/.git/packed-refs", true},
        {linked, "/r/.git/config", true},
        {linked, "/r/.git/HEAD", false},
        {linked, "/r/.git/logs/refs/heads/main", false},
        {linked, "/r/.git/index", false},
        {linked, "/r/other.txt", false},
        {linked, "/wx/a.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.layout.isRelevant(c.path), c.relevant) << c.path;
}

// The watcher on real folders. The debounce is run by hand, so nothing waits
// for the 0.3 seconds; waits are for events to arrive, with generous bounds.

constexpr int eventWait = 10000;

class FileWatcherOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        root = QFile::encodeName(m_folder.path());
        // These folders exist before watching starts, so later writes land in folders that are
        // already watched instead of creating new ones.
        QDir(m_folder.path()).mkpath(QStringLiteral("work/.git/objects/ab"));
        QDir(m_folder.path()).mkpath(QStringLiteral("work/.git/logs"));
        QDir(m_folder.path()).mkpath(QStringLiteral("work/src/deep"));
        // Existing files: each write below is one event, so one batch.
        write(QStringLiteral("work/.git/HEAD"), "ref: refs/heads/main\n");
        for (int i = 0; i < 10; ++i)
            write(QStringLiteral("work/src/file%1.txt").arg(i));
    }

    // The predicate records into this fixture: stop reading before it goes.
    void TearDown() override { watcher.reset(); }

    // Starts a watcher on `path` that records the paths it was asked about.
    void startWatching(const QByteArray& path, std::optional<int> watchLimit = std::nullopt)
    {
        // The predicate takes m_seenLock, as sawPath does, so recording into m_seen and reading it
        // never overlap. Because it always answers true, every path that passes the built-in rules
        // counts as relevant.
        watcher = std::make_unique<FileWatcher>(
            QList<QByteArray>{path}, 0.0,
            [this](const QByteArray& seen) {
                QMutexLocker lock(&m_seenLock);
                m_seen.append(seen);
                return true;
            },
            [this] { ++calls; });
        // The ManualDelay is installed before start, so no real timer ever runs. After the move
        // the watcher owns it, and the raw debounce pointer stays valid until the watcher is
        // reset.
        auto delay = std::make_unique<ManualDelay>();
        debounce = delay.get();
        watcher->setDebounce(std::move(delay));
        watcher->setWatchLimit(watchLimit);
        // The spies exist before start, so no early signal is missed.
        batches = std::make_unique<QSignalSpy>(watcher.get(), &FileWatcher::batchObserved);
        limitReached = std::make_unique<QSignalSpy>(watcher.get(), &FileWatcher::watchLimitReached);
        QSignalSpy ready(watcher.get(), &FileWatcher::ready);
        ASSERT_TRUE(watcher->start());
        // Waiting for ready makes sure the watches are in place before any test writes.
        ASSERT_TRUE(ready.wait(eventWait));
    }

    void write(const QString& relativePath, const QByteArray& content = "x\n")
    {
        // WriteOnly truncates an existing file, and the file is closed when it goes out of scope.
        QFile file(m_folder.filePath(relativePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Waits for the first batch with a relevant path; returns how many mattered.
    int nextRelevantBatch()
    {
        for (;;) {
            // A batch with nothing relevant (0) is skipped. A timeout returns -1, which is
            // non-zero, so the loop ends and the caller's assertion fails instead of spinning.
            const int relevant = nextBatchRelevance();
            if (relevant != 0)
                return relevant;
        }
    }

    // Waits until a batch arrives; returns how many of its paths mattered.
    int nextBatchRelevance()
    {
        // Batches already queued in the spy are used first; the test only waits when none is left.
        if (batches->isEmpty() && !batches->wait(eventWait))
            return -1;
        // The signal's second argument is the number of the batch's paths that mattered.
        const int relevant = batches->takeFirst().at(1).toInt();
        return relevant;
    }

    bool sawPath(const QByteArray& path)
    {
        QMutexLocker lock(&m_seenLock);
        return m_seen.contains(path);
    }

    QByteArray root;
    std::unique_ptr<FileWatcher> watcher;
    // Owned by the watcher; the test only pokes it.
    ManualDelay* debounce = nullptr;
    std::unique_ptr<QSignalSpy> batches;
    std::unique_ptr<QSignalSpy> limitReached;
    // The number of times the watcher's callback ran; only firing the debounce should raise it.
    int calls = 0;

private:
    QTemporaryDir m_folder;
    QMutex m_seenLock;
    QList<QByteArray> m_seen;
};

TEST_F(FileWatcherOnDisk, LockFilesObjectsReflogsAndFetchHeadAreNotChanges)
{
    startWatching(root + "/work");
    write(QStringLiteral("work/.git/index.lock"));
    write(QStringLiteral("work/.git/objects/ab/cdef"));
    write(QStringLiteral("work/.git/logs/HEAD"));
    write(QStringLiteral("work/.git/FETCH_HEAD"));
    write(QStringLiteral("work/.git/HEAD"), "ref: refs/heads/side\n");
    // Five writes are made, but the batch that counts has only one relevant path, HEAD.
    EXPECT_EQ(nextRelevantBatch(), 1);
    // Only HEAD's batch scheduled a call; the rest never reached the predicate.
    EXPECT_EQ(debounce->schedules, 1);
    EXPECT_TRUE(sawPath(root + "/work/.git/HEAD"));
    for (const char* ignored : {"index.lock", "objects/ab/cdef", "logs/HEAD", "FETCH_HEAD"})
        EXPECT_FALSE(sawPath(root + "/work/.git/" + ignored)) << ignored;
    // The delay scheduled is the watcher's own debounce interval.
    EXPECT_EQ(debounce->lastDelay, FileWatcher::debounceInterval);
    EXPECT_EQ(calls, 0);
    debounce->fire();
    EXPECT_EQ(calls, 1);
}

TEST_F(FileWatcherOnDisk, ABurstOfBatchesMakesOneCallADebounceAfterTheLast)
{
    startWatching(root + "/work");
    for (int i = 0; i < 10; ++i) {
        write(QStringLiteral("work/src/file%1.txt").arg(i));
        // Each write waits for its own batch before the next, so schedules rises by exactly one
        // per write.
        ASSERT_GT(nextBatchRelevance(), 0) << "write " << i;
        // Each batch moves the one pending call later instead of adding one.
        EXPECT_EQ(debounce->schedules, i + 1);
        EXPECT_TRUE(debounce->isPending());
        EXPECT_EQ(calls, 0);
    }
    // Ten batches, then one firing, give exactly one call.
    debounce->fire();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(debounce->isPending());
}

TEST_F(FileWatcherOnDisk, FoldersCreatedOrMovedLaterAreWatchedUnderTheirNewPaths)
{
    startWatching(root + "/work");
    QDir(QString::fromUtf8(root)).mkpath(QStringLiteral("work/new/inner"));
    // The new folder's creation is itself a batch, and the file written inside it must then be
    // seen, which shows the new folder was watched.
    ASSERT_GT(nextBatchRelevance(), 0);
    write(QStringLiteral("work/new/inner/file.txt"));
    ASSERT_GT(nextRelevantBatch(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPath(root + "/work/new/inner/file.txt"); }, eventWait));

    ASSERT_TRUE(QDir(QString::fromUtf8(root)).rename(QStringLiteral("work/new"), QStringLiteral("work/moved")));
    ASSERT_GT(nextBatchRelevance(), 0);
    write(QStringLiteral("work/moved/inner/after.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPath(root + "/work/moved/inner/after.txt"); }, eventWait));
    // After the rename, paths are reported under the new name, never the old one.
    EXPECT_FALSE(sawPath(root + "/work/new/inner/after.txt"));
}

TEST_F(FileWatcherOnDisk, AFolderReachedThroughALinkReportsPathsAsGiven)
{
    // The watcher is started through the link, while the write goes through the real path.
    ASSERT_TRUE(QFile::link(QString::fromUtf8(root + "/work"), QString::fromUtf8(root + "/link")));
    startWatching(root + "/link");
    write(QStringLiteral("work/src/deep/a.txt"));
    ASSERT_GT(nextBatchRelevance(), 0);
    // The reported path keeps the link's name rather than the resolved one.
    EXPECT_TRUE(sawPath(root + "/link/src/deep/a.txt"));
}

TEST_F(FileWatcherOnDisk, TheWatchLimitIsReportedOnceAndWatchesMadeBeforeItKeepWorking)
{
    // With a limit of 2 watches, the work tree's many folders reach the limit during start, so the
    // signal may already have arrived before the wait.
    startWatching(root + "/work", 2);
    ASSERT_TRUE(limitReached->count() == 1 || limitReached->wait(eventWait));
    // The root's own watch still reports.
    write(QStringLiteral("work/top.txt"));
    ASSERT_GT(nextBatchRelevance(), 0);
    // A folder created after the limit is still reported through an existing watch, but it must
    // not raise a second limit signal.
    QDir(QString::fromUtf8(root)).mkpath(QStringLiteral("work/later"));
    ASSERT_GT(nextBatchRelevance(), 0);
    EXPECT_EQ(limitReached->count(), 1);
}

TEST_F(FileWatcherOnDisk, StoppingDropsThePendingCall)
{
    startWatching(root + "/work");
    write(QStringLiteral("work/a.txt"));
    ASSERT_GT(nextBatchRelevance(), 0);
    // Stopping cancels the pending debounce, so firing it afterwards must not reach the callback.
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_FALSE(debounce->isPending());
    debounce->fire();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pallix
