// The history read by one long-running git log: its pages against skip
// paging on real repositories, and how a stream hands out, fails and stops.
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Repository/CommitStream.h"
#include "Repository/GitRepository.h"

#include "support/Gate.h"
#include "support/ImportedHistory.h"
#include "support/TempRepo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

namespace {

// Checks CommitStream two ways: against skip paging on a generated history in a real repository,
// and by hand through FakeListing. The StreamedHistory fixture imports the history into a
// TempRepo, points main and side at two of its commits, and only then opens a GitRepository. Each
// paging pass compares pages of 100 until a short page ends the stream. FakeListing's producer
// keeps the sink and cancellation token the stream hands it, and holds the listing open until its
// Gate opens. The hand-driven cases push commits through that sink and await next() to see when
// pages complete, when a failure surfaces, and what stop() or dropping the stream does.
QList<CommitInfo> pageAt(std::shared_ptr<CommitStream> stream, int count)
{
    return waitForTask(stream->next(count));
}

struct StreamedHistory : ::testing::Test {
    void SetUp() override
    {
        // The side branch at c250 must still reach more than 200 commits, or the check at the end
        // of expectPagesEqualSkipPaging fails for it.
        const QList<HistoryCommit> history = generatedHistory(350);
        const QHash<QString, QString> ids = importHistory(repo, history);
        // main is the newest commit's line; "side" an older tip.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), ids.value(history.last().name)});
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/side"), ids.value(QStringLiteral("c250"))});
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    }

    // Every page of 100 from the stream equals log()'s page at that skip.
    void expectPagesEqualSkipPaging(const std::optional<QString>& branch)
    {
        const std::shared_ptr<CommitStream> stream = repository->history().logStream(branch);
        int skip = 0;
        // Each pass advances skip by the size of the streamed page. With 350 reachable commits,
        // skip goes 0, 100, 200, 300 and the loop ends after the page of 50, with skip at 350. If
        // the count were an exact multiple of 100, one more pass would compare two empty pages and
        // end the loop.
        for (;;) {
            const QList<CommitInfo> streamed = pageAt(stream, 100);
            const QList<CommitInfo> paged = waitForTask(repository->history().log(100, skip, branch));
            // ASSERT leaves the helper at the first mismatch, so no later page is compared against
            // a stream that has already diverged.
            ASSERT_EQ(streamed, paged) << "page at " << skip;
            skip += int(streamed.size());
            if (streamed.size() < 100)
                break;
        }
        // The stream must already report finished once it has returned a short page.
        EXPECT_TRUE(stream->isFinished());
        EXPECT_GT(skip, 200);
    }

    TempRepo repo;
    std::unique_ptr<GitRepository> repository;
};

TEST_F(StreamedHistory, PagesEqualSkipPagingForHeadAndABranch)
{
    expectPagesEqualSkipPaging(std::nullopt);
    expectPagesEqualSkipPaging(QStringLiteral("side"));
}

TEST_F(StreamedHistory, AnUnknownBranchFailsAtTheFirstPage)
{
    const std::shared_ptr<CommitStream> stream = repository->history().logStream(QStringLiteral("no-such-branch"));
    // An unknown branch does not fail in logStream itself; the failure comes when the first page
    // is awaited. Any exception is accepted for it, while a name that looks like an option must
    // fail as a GitRepositoryError.
    EXPECT_ANY_THROW(pageAt(stream, 100));
    const std::shared_ptr<CommitStream> refused = repository->history().logStream(QStringLiteral("--all"));
    EXPECT_THROW(pageAt(refused, 100), GitRepositoryError);
}

// A fake listing: hands out what the test gives it, and ends when the gate
// opens or the stream is stopped.
struct FakeListing {
    // Holds the listing open; opening it lets run finish.
    Gate gate;
    // The sink and token the stream passed to the producer, kept so the test can push commits and
    // check for cancellation after start.
    CommitStream::CommitSink sink;
    CancellationToken cancellation;
    // Set once the gate has opened, showing the producer ran to its end.
    bool ended = false;

    CommitStream::Producer producer()
    {
        // The lambda captures this, so the FakeListing must outlive the stream's listing. run
        // takes the pointer as a parameter, which its coroutine frame keeps.
        return [this](CommitStream::CommitSink commitSink, CancellationToken token) -> QCoro::Task<void> {
            return run(this, std::move(commitSink), std::move(token));
        };
    }
    static QCoro::Task<void> run(FakeListing* listing, CommitStream::CommitSink commitSink, CancellationToken token)
    {
        listing->sink = std::move(commitSink);
        listing->cancellation = std::move(token);
        co_await listing->gate.wait();
        listing->ended = true;
        // The producer throws only when it has been cancelled, so the stop test can check that a
        // failure after stop() never reaches a waiting page.
        if (listing->cancellation.isCancelled())
            throw GitRepositoryError::branchNotFound(QStringLiteral("stopped"));
    }
};

QList<CommitInfo> commitsNamed(int first, int count)
{
    QList<CommitInfo> commits;
    for (int i = first; i < first + count; ++i) {
        CommitInfo commit;
        commit.id = QString::number(i);
        commits.append(commit);
    }
    return commits;
}

TEST(CommitStream, APageWaitsUntilItIsFullOrTheListingEnds)
{
    FakeListing listing;
    const std::shared_ptr<CommitStream> stream = CommitStream::start(listing.producer());
    // The sink can be called straight after start only because the producer has already run up to
    // its gate wait by then.
    listing.sink(commitsNamed(0, 60));

    auto firstPage = stream->next(100);
    // processEvents gives any queued work a chance to run first. A page that is still not ready
    // afterwards is really waiting: 60 commits are held and 100 are asked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstPage.isReady());
    // This brings the total to 130. The waiting page takes ids 0 to 99, and ids 100 to 129 stay
    // queued for the next page.
    listing.sink(commitsNamed(60, 70));
    const QList<CommitInfo> first = waitForTask(std::move(firstPage));
    EXPECT_EQ(first, commitsNamed(0, 100));

    auto secondPage = stream->next(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(secondPage.isReady());
    // Ending the listing completes the waiting page short, with the 30 commits left. After that,
    // next() returns an empty list rather than failing.
    listing.gate.open();
    EXPECT_EQ(waitForTask(std::move(secondPage)), commitsNamed(100, 30));
    EXPECT_TRUE(stream->isFinished());
    EXPECT_TRUE(waitForTask(stream->next(100)).isEmpty());
}

TEST(CommitStream, AFailureComesAfterTheCommitsBeforeIt)
{
    FakeListing listing;
    const std::shared_ptr<CommitStream> stream = CommitStream::start(
        [&listing](CommitStream::CommitSink sink, CancellationToken) -> QCoro::Task<void> {
            sink(commitsNamed(0, 5));
            co_await listing.gate.wait();
            throw GitRepositoryError::branchNotFound(QStringLiteral("gone"));
        });
    auto page = stream->next(100);
    // The page receives the 5 commits sent before the throw. The error comes only from the
    // following next().
    listing.gate.open();
    EXPECT_EQ(waitForTask(std::move(page)), commitsNamed(0, 5));
    EXPECT_THROW(waitForTask(stream->next(100)), GitRepositoryError);
}

TEST(CommitStream, DroppingOrStoppingEndsTheListing)
{
    FakeListing dropped;
    std::shared_ptr<CommitStream> stream = CommitStream::start(dropped.producer());
    // This drops the only reference to the stream, which must cancel the token. The gate still has
    // to open before the producer can return and set ended.
    stream.reset();
    EXPECT_TRUE(dropped.cancellation.isCancelled());
    dropped.gate.open();
    EXPECT_TRUE(dropped.ended);

    // Stopped while a page waits: the page gets what there is, no failure.
    FakeListing stopped;
    const std::shared_ptr<CommitStream> running = CommitStream::start(stopped.producer());
    stopped.sink(commitsNamed(0, 3));
    auto page = running->next(100);
    // Stopping cancels the token while the page is waiting. When the gate opens, run throws
    // because it was cancelled, yet the page still completes with the 3 commits and no exception.
    running->stop();
    EXPECT_TRUE(stopped.cancellation.isCancelled());
    stopped.gate.open();
    EXPECT_EQ(waitForTask(std::move(page)), commitsNamed(0, 3));
    EXPECT_TRUE(running->isFinished());
}

}  // namespace
