// The repository session: one refresh at a time with the requests made
// meanwhile folded into one more pass, the secondary tabs that reload only
// when stale, the watcher that lives while the tab is on screen, and the
// filtered history models it keeps.
#include "Core/WaitFor.h"
#include "Repositories/RepositorySession.h"
#include "Structure/RepositoryWatcher.h"
#include "support/Gate.h"
#include "support/TempRepo.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::Gate;
using pallix::test::TempRepo;

namespace {

// A watcher that reports what the test tells it to.
struct FakeWatcher : ChangeWatcher {
    // Shared through shared_ptr, so the flags can still be read and the callbacks called after the
    // session has destroyed the FakeWatcher.
    struct Record {
        QString folder;
        std::function<void()> onChange;
        std::function<void()> onFolderRemoved;
        bool started = false;
        bool stopped = false;
        bool destroyed = false;
    };
    std::shared_ptr<Record> record;

    explicit FakeWatcher(std::shared_ptr<Record> made) : record(std::move(made)) {}
    ~FakeWatcher() override { record->destroyed = true; }
    // Sets started and completes at once, so activate has nothing to wait for.
    QCoro::Task<void> start() override
    {
        record->started = true;
        co_return;
    }
    void stop() override { record->stopped = true; }
};

struct SessionFixture : ::testing::Test {
    TempRepo repo;
    std::shared_ptr<InMemoryDefaults> defaults = std::make_shared<InMemoryDefaults>();
    QList<std::shared_ptr<FakeWatcher::Record>> watchers;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    std::unique_ptr<RepositorySession> session;

    SessionFixture()
    {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        defaults->setValue(AutoFetchScheduler::intervalKey(), 0);
        std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        // The factory records each watcher's folder and callbacks, so changes and removals can be
        // fired by hand. watchers grows by one on every call.
        session = std::make_unique<RepositorySession>(
            repository, defaults,
            [this](const QString& folder, std::function<void()> onChange, std::function<void()> onRemoved) {
                auto record = std::make_shared<FakeWatcher::Record>();
                record->folder = folder;
                record->onChange = std::move(onChange);
                record->onFolderRemoved = std::move(onRemoved);
                watchers.append(record);
                return std::make_unique<FakeWatcher>(record);
            });
        // A fixed clock, so a tab goes stale only when the tests move now.
        session->setClock([this] { return now; });
    }

    // Attaches a model in `place` whose reload counts its calls and, while
    // `gate` is given and closed, waits for it.
    int* attachCounting(SessionModel place, Gate* gate = nullptr)
    {
        // The count lives in a shared_ptr held by both the reload lambda and counts. The returned
        // raw pointer therefore stays valid even after the session and its lambda are gone.
        auto count = std::make_shared<int>(0);
        counts.append(count);
        session->attach(place, std::make_unique<QObject>(), [count, gate]() -> QCoro::Task<void> {
            ++*count;
            // Only reloads that start while the gate is closed wait. Once it is open, later passes
            // run straight through.
            if (gate && !gate->isOpen())
                co_await gate->wait();
        });
        return count.get();
    }

    QList<std::shared_ptr<int>> counts;
};

TEST_F(SessionFixture, RequestsDuringARefreshCauseExactlyOneMorePass)
{
    Gate gate;
    int* gitFlowReloads = attachCounting(SessionModel::gitFlow, &gate);
    int* svnReloads = attachCounting(SessionModel::svn);

    // The first pass starts all attached reloads together. svn's reload finishes at once, while
    // gitFlow's waits on the gate, so the refresh stays running as generation 1.
    QCoro::Task<void> first = session->refresh();
    EXPECT_TRUE(session->isRefreshing());
    EXPECT_EQ(session->refreshGeneration(), 1);
    EXPECT_EQ(*svnReloads, 1) << "the reloads run at once, not one after another";

    // Ten requests made while a refresh runs fold into one pending pass, not ten, and each returns
    // an already-ready task.
    for (int request = 0; request < 10; ++request) {
        QCoro::Task<void> folded = session->refresh();
        EXPECT_TRUE(folded.isReady()) << "a request during a refresh returns at once";
    }
    EXPECT_TRUE(session->needsAnotherRefresh());
    EXPECT_EQ(session->refreshGeneration(), 1);

    // Opening the gate lets pass one end and the single folded pass run, giving two passes and
    // generation 2. gitFlow's second reload finds the gate open.
    gate.open();
    waitForTask(session->settled());
    EXPECT_EQ(session->refreshPasses(), 2);
    EXPECT_EQ(session->refreshGeneration(), 2);
    EXPECT_EQ(*gitFlowReloads, 2);
    EXPECT_EQ(*svnReloads, 2);
    EXPECT_FALSE(session->isRefreshing());
    EXPECT_FALSE(session->needsAnotherRefresh());
    EXPECT_TRUE(session->refs().hasLoaded());
    EXPECT_TRUE(session->workingCopyVM().hasLoadedStatus());
    EXPECT_EQ(session->historyVM().commits().size(), 1);

    // Nothing is running now, so this request starts generation 3.
    waitForTask(session->refresh());
    EXPECT_EQ(session->refreshGeneration(), 3) << "a request after the refresh starts a new one";
}

TEST_F(SessionFixture, ClosingTheSessionDuringARefreshIsSafe)
{
    Gate gate;
    int* gitFlowReloads = attachCounting(SessionModel::gitFlow, &gate);
    QCoro::Task<void> running = session->refresh();
    // Folds in another pass. Resetting the session while gitFlow still waits must end the running
    // task without starting that pass.
    session->refresh();
    session.reset();
    gate.open();
    // running is awaited after the session has been destroyed.
    waitForTask(std::move(running));
    EXPECT_EQ(*gitFlowReloads, 1) << "no further pass for a session that is gone";
}

TEST_F(SessionFixture, NetworkTabsReloadAfterThirtySecondsOthersAfterARefresh)
{
    int* pullRequestReloads = attachCounting(SessionModel::pullRequests);
    int* stashReloads = attachCounting(SessionModel::stashes);

    // Pull requests shown at 0 and again at exactly +30 reload once, so 30 seconds is not yet
    // stale. At +31 they reload.
    waitForTask(session->showTab(RefreshedTab::pullRequests));
    now = now.addSecs(30);
    waitForTask(session->showTab(RefreshedTab::pullRequests));
    EXPECT_EQ(*pullRequestReloads, 1) << "shown twice within 30 seconds";
    waitForTask(session->refresh());
    waitForTask(session->showTab(RefreshedTab::pullRequests));
    EXPECT_EQ(*pullRequestReloads, 1) << "a refresh does not make a network tab stale";
    now = now.addSecs(1);
    waitForTask(session->showTab(RefreshedTab::pullRequests));
    EXPECT_EQ(*pullRequestReloads, 2);

    // Stashes go stale only after a refresh, however much time passes. reflog has never been
    // shown, so it needs a refresh.
    waitForTask(session->showTab(RefreshedTab::stashes));
    now = now.addSecs(3600);
    waitForTask(session->showTab(RefreshedTab::stashes));
    EXPECT_EQ(*stashReloads, 1) << "time alone does not make it stale";
    waitForTask(session->refresh());
    waitForTask(session->showTab(RefreshedTab::stashes));
    EXPECT_EQ(*stashReloads, 2);
    EXPECT_FALSE(session->needsRefresh(RefreshedTab::stashes));
    EXPECT_TRUE(session->needsRefresh(RefreshedTab::reflog)) << "never shown";
}

TEST_F(SessionFixture, WatchesOnlyWhileActiveAndReportsAFolderThatIsGone)
{
    // activate creates one watcher on the repository folder, starts it, and starts the auto
    // fetcher.
    waitForTask(session->activate());
    ASSERT_EQ(watchers.size(), 1);
    const std::shared_ptr<FakeWatcher::Record> watcher = watchers.first();
    EXPECT_EQ(watcher->folder, repo.path());
    EXPECT_TRUE(watcher->started);
    EXPECT_TRUE(session->isActive());
    EXPECT_TRUE(session->autoFetcher().isStarted());
    const qint64 generation = session->refreshGeneration();

    // Calling the recorded onChange makes the session refresh once, and settled waits for that
    // refresh to end.
    watcher->onChange();
    waitForTask(session->settled());
    EXPECT_EQ(session->refreshGeneration(), generation + 1) << "a change refreshes";

    std::optional<QString> removed;
    // Only the path is checked; the second argument is ignored.
    session->onFolderRemoved = [&removed](const QString& path, const std::optional<QString>&) { removed = path; };
    watcher->onFolderRemoved();
    EXPECT_EQ(removed, repo.path());

    // deactivate stops the watcher and then drops it. Its destructor sets destroyed through the
    // shared record.
    session->deactivate();
    EXPECT_FALSE(session->isActive());
    EXPECT_TRUE(watcher->stopped);
    EXPECT_TRUE(watcher->destroyed) << "the watcher is dropped";
    EXPECT_FALSE(session->isWatching());

    waitForTask(session->activate());
    EXPECT_EQ(watchers.size(), 2) << "a new watcher each time the tab is shown";
}

TEST_F(SessionFixture, KeepsTheFiveMostRecentlyUsedFilteredHistories)
{
    // Six branches for five slots. b1 to b5 fill the cache, b1 is used again, then b6 evicts the
    // least recently used one, b2.
    const QStringList branches{"b1", "b2", "b3", "b4", "b5", "b6"};
    for (const QString& branch : branches)
        repo.createBranch(branch);
    HistoryViewModel* first = &session->filteredHistoryVM(QStringLiteral("b1"));
    for (const QString& branch : branches.mid(1, 4))
        session->filteredHistoryVM(branch);
    // The same address means the model was reused rather than rebuilt.
    EXPECT_EQ(&session->filteredHistoryVM(QStringLiteral("b1")), first) << "reused, and now the most recent";
    session->filteredHistoryVM(QStringLiteral("b6"));
    // The order runs from least to most recently used.
    EXPECT_EQ(session->filteredHistoryOrder(), (QStringList{"b3", "b4", "b5", "b1", "b6"}));
    EXPECT_EQ(session->filteredHistoryVM(QStringLiteral("b1")).filterBranch(), QStringLiteral("b1"));
}

}  // namespace

namespace {

// The session with the real file watcher: an edit made outside the program
// shows up in the working copy without anyone asking for a refresh.
TEST(SessionWithAWatcher, AnOutsideEditRefreshesTheWorkingCopy)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    auto defaults = std::make_shared<InMemoryDefaults>();
    defaults->setValue(AutoFetchScheduler::intervalKey(), 0);
    std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    RepositorySession session(repository, defaults, RepositoryWatcher::factory(repo.runner(), 0.0));
    // activate's task is not awaited. qWaitFor spins the event loop until the first refresh after
    // activation has finished, for at most 10 seconds.
    session.activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.refreshGeneration() >= 1 && !session.isRefreshing(); }, 10000));
    const qint64 before = session.refreshGeneration();
    // The watches are in place once the watcher has walked the tree, which
    // nothing here reports: an edit made before that is repeated.
    bool refreshed = false;
    for (int attempt = 0; attempt < 3 && !refreshed; ++attempt) {
        // Each attempt writes different content, so every write really changes a.txt.
        repo.writeFile(QStringLiteral("a.txt"), QByteArray("edited ") + QByteArray::number(attempt) + '\n');
        refreshed = QTest::qWaitFor([&] { return session.refreshGeneration() > before; }, 5000);
    }
    ASSERT_TRUE(refreshed);
    // The edit appears as an unstaged file once a refresh has read the status.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.workingCopyVM().unstagedFiles().isEmpty(); }, 10000));
}

}  // namespace
