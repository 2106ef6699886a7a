// The automatic fetch: its timer follows the setting at once, one fetch at a
// time, failures kept quietly, and the status-bar text.
#include "Core/Error.h"
#include "Core/WaitFor.h"
#include "Services/AutoFetchScheduler.h"
#include "support/Gate.h"

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::Gate;

namespace {

// The error whose description() the scheduler is expected to keep as lastFetchError.
class FetchFailure : public Error {
public:
    QString description() const override { return QStringLiteral("Authentication failed for origin."); }
};

struct TextCase {
    qint64 seconds;
    const char* text;
};

// Under 5 seconds the text reads "just now". Beyond that, seconds, minutes or hours are shown
// rounded down, so 90 s gives "1 min", and the unit is plural only for counts above one.
TEST(AutoFetchStatusText, SaysHowLongAgoInTheLargestWholeUnit)
{
    const TextCase cases[] = {
        {0, "Fetched remotes just now"},   {4, "Fetched remotes just now"},  {5, "Fetched remotes 5s ago"},
        {59, "Fetched remotes 59s ago"},   {60, "Fetched remotes 1 min ago"}, {90, "Fetched remotes 1 min ago"},
        {120, "Fetched remotes 2 mins ago"}, {3600, "Fetched remotes 1 hr ago"}, {7200, "Fetched remotes 2 hrs ago"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(AutoFetchScheduler::statusText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// fetch() counts its calls, waits at the gate when one is set and still closed, and throws when
// failNext is set. The clock returns `now`, so a test can move time forward.
struct SchedulerFixture : ::testing::Test {
    InMemoryDefaults defaults;
    Gate* gate = nullptr;
    int fetches = 0;
    bool failNext = false;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Members are initialized in declaration order, so `defaults` and the fields the lambdas use
    // exist before the scheduler is built.
    AutoFetchScheduler scheduler{[this] { return fetch(); }, QStringLiteral("repo"), defaults};

    SchedulerFixture() { scheduler.setClock([this] { return now; }); }

    QCoro::Task<void> fetch()
    {
        ++fetches;
        // With no gate, or an open one, the fetch completes without suspending.
        if (gate && !gate->isOpen())
            co_await gate->wait();
        if (failNext)
            throw FetchFailure();
    }
};

TEST_F(SchedulerFixture, TheTimerFollowsTheSettingAtOnce)
{
    scheduler.start();
    EXPECT_EQ(scheduler.intervalMinutes(), 5) << "the default";
    EXPECT_TRUE(scheduler.timer().isActive());
    // 5 minutes is 5 × 60 × 1000 = 300000 ms.
    EXPECT_EQ(scheduler.timer().interval(), 5 * 60 * 1000);

    // Changing the value in `defaults` alone reconfigures the timer, without another call to
    // start().
    defaults.setValue(AutoFetchScheduler::intervalKey(), 0);
    EXPECT_FALSE(scheduler.timer().isActive()) << "Off removes the timer";
    defaults.setValue(AutoFetchScheduler::intervalKey(), 15);
    EXPECT_TRUE(scheduler.timer().isActive());
    // 15 minutes is 900 × 1000 = 900000 ms.
    EXPECT_EQ(scheduler.timer().interval(), 900 * 1000);

    scheduler.stop();
    EXPECT_FALSE(scheduler.timer().isActive());
    defaults.setValue(AutoFetchScheduler::intervalKey(), 30);
    EXPECT_FALSE(scheduler.timer().isActive()) << "a stopped scheduler no longer listens";
}

TEST_F(SchedulerFixture, ATickDuringAFetchDoesNothing)
{
    Gate held;
    gate = &held;
    QCoro::Task<void> first = scheduler.fetchNow();
    EXPECT_TRUE(scheduler.isFetching());
    // The first fetch is still waiting at the gate, so this call does not start a second fetch and
    // `fetches` stays 1.
    QCoro::Task<void> second = scheduler.fetchNow();
    EXPECT_EQ(fetches, 1);
    held.open();
    waitForTask(std::move(first));
    // The skipped call's task still completes, so callers can await it either way.
    waitForTask(std::move(second));
    EXPECT_FALSE(scheduler.isFetching());
    // Once the first fetch has finished, the scheduler starts fetches again.
    waitForTask(scheduler.fetchNow());
    EXPECT_EQ(fetches, 2);
}

TEST_F(SchedulerFixture, AFailureIsKeptQuietlyAndASuccessDatesTheText)
{
    // Before any successful fetch there is no date, so there is no text.
    EXPECT_FALSE(scheduler.statusText());
    failNext = true;
    waitForTask(scheduler.fetchNow());
    EXPECT_EQ(scheduler.lastFetchError(), std::optional<QString>(QStringLiteral("Authentication failed for origin.")));
    // A failure records its message but no fetch date.
    EXPECT_FALSE(scheduler.lastFetchDate());

    failNext = false;
    waitForTask(scheduler.fetchNow());
    // A later success clears the earlier error.
    EXPECT_FALSE(scheduler.lastFetchError());
    EXPECT_EQ(scheduler.statusText(), std::optional<QString>(QStringLiteral("Fetched remotes just now")));
    // Moving the clock 90 seconds ahead changes the text, because statusText() counts from the
    // last success to the clock's time: 90 s gives "1 min".
    now = now.addSecs(90);
    EXPECT_EQ(scheduler.statusText(), std::optional<QString>(QStringLiteral("Fetched remotes 1 min ago")));
}

}  // namespace
