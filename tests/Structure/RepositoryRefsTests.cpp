// The refs snapshot: shared refreshes, publishing only what changed, failed
// reads, the pull-request refetch rule and stack reading, on a fake source
// that counts its reads and can hold them open.
#include "Core/Error.h"
#include "Core/WaitFor.h"
#include "Structure/RepositoryRefs.h"
#include "support/Gate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace pallix;
using pallix::test::Gate;

namespace {

// An Error whose description is exactly the text it was built with; FakeSource throws it for a
// failing read, and the tests compare errorMessage against that text, e.g. "tags could not be
// read."
class ReadFailure : public Error {
public:
    explicit ReadFailure(QString what) : m_what(std::move(what)) {}
    QString description() const override { return m_what; }

private:
    QString m_what;
};

// Builds a local branch whose id is "refs/heads/" plus the name, so "topic" gets
// "refs/heads/topic"; isHEAD defaults to false, which leaves the default "main" in FakeSource as
// the only HEAD branch.
BranchInfo localBranch(const QString& name, const QString& sha, bool isHEAD = false)
{
    BranchInfo branch;
    branch.id = QStringLiteral("refs/heads/") + name;
    branch.name = name;
    branch.isLocal = true;
    branch.isHEAD = isHEAD;
    branch.targetSHA = sha;
    return branch;
}

// Builds a tag whose id is "refs/tags/" plus the name, e.g. "refs/tags/v1".
TagInfo tag(const QString& name, const QString& sha)
{
    TagInfo made;
    made.id = QStringLiteral("refs/tags/") + name;
    made.name = name;
    made.targetSHA = sha;
    return made;
}

// The path is passed for both of the first two StatusEntry fields; an entry whose index and
// workdir are both unmodified is not counted, as the generation test shows with two of three
// entries counted.
StatusEntry changed(const QString& path, FileStatus index, FileStatus workdir)
{
    return StatusEntry{path, path, index, workdir};
}

// Answers with what a test put in it, counting every read. While `gate` is
// shut every read waits for it; a read named in `failing` throws.
class FakeSource : public RepositoryRefsSource {
public:
    // By default the source answers one HEAD branch "main" at a1 and one tag v1 at a1, so the
    // first refresh always has branches and tags to publish.
    QList<BranchInfo> local{localBranch(QStringLiteral("main"), QStringLiteral("a1"), true)};
    QList<BranchInfo> remote;
    QList<TagInfo> tagList{tag(QStringLiteral("v1"), QStringLiteral("a1"))};
    QList<RemoteInfo> remoteList;
    QList<StatusEntry> statusEntries;
    QHash<QString, QString> parents;
    // Left empty by default, which stands for no hosting service: the read still happens, but
    // pullRequestsLoaded stays false.
    std::optional<QList<BranchPullRequest>> pullRequests;
    // Holds read names as passed to answer, such as "tags" or "worktrees"; a listed read throws
    // only after it has got past the gate.
    QSet<QString> failing;
    // Not owned; the test's own Gate must outlive every read that waits on it.
    Gate* gate = nullptr;
    // Counted per read name before any wait, so a read still held at the gate already counts as
    // one.
    QHash<QString, int> calls;

    QCoro::Task<QList<BranchInfo>> localBranches() override { return answer(QStringLiteral("local"), local); }
    QCoro::Task<QList<BranchInfo>> remoteBranches() override { return answer(QStringLiteral("remote"), remote); }
    QCoro::Task<QList<TagInfo>> tags() override { return answer(QStringLiteral("tags"), tagList); }
    QCoro::Task<QList<RemoteInfo>> remotes() override { return answer(QStringLiteral("remotes"), remoteList); }
    QCoro::Task<QList<StatusEntry>> status() override { return answer(QStringLiteral("status"), statusEntries); }
    QCoro::Task<QList<WorktreeInfo>> worktrees() override
    {
        return answer(QStringLiteral("worktrees"), QList<WorktreeInfo>{});
    }
    QCoro::Task<QList<SubmoduleInfo>> submodules() override
    {
        return answer(QStringLiteral("submodules"), QList<SubmoduleInfo>{});
    }
    QCoro::Task<QHash<QString, QString>> branchParents() override
    {
        return answer(QStringLiteral("parents"), parents);
    }
    QCoro::Task<std::optional<QList<BranchPullRequest>>> branchPullRequests() override
    {
        return answer(QStringLiteral("pullRequests"), pullRequests);
    }

    // QHash::value gives 0 for a name that was never read.
    int readsOf(const QString& name) const { return calls.value(name); }

private:
    // Value is a coroutine parameter, so it is copied into the frame when the read starts; a held
    // read answers the list as it stood then, not as the test changed it later.
    template <typename Value>
    QCoro::Task<Value> answer(QString name, Value value)
    {
        ++calls[name];
        if (gate && !gate->isOpen())
            co_await gate->wait();
        if (failing.contains(name))
            throw ReadFailure(name + QStringLiteral(" could not be read."));
        co_return value;
    }
};

class CountingStackReading : public StackReading {
public:
    Gate* gate = nullptr;
    int reads = 0;
    QList<StackReadInput> inputs;

    // Records each input, so a test can check which branches a later read saw, and answers only a
    // trunk of "main".
    QCoro::Task<std::optional<StackReadResult>> read(StackReadInput input) override
    {
        ++reads;
        inputs.append(input);
        if (gate && !gate->isOpen())
            co_await gate->wait();
        StackReadResult result;
        result.trunk = QStringLiteral("main");
        co_return result;
    }
};

// Every signal of a published value the refs snapshot has, except the
// refresh's own busy flag.
const char* const valueSignals[] = {
    SIGNAL(localBranchesChanged()), SIGNAL(remoteBranchesChanged()), SIGNAL(tagsChanged()),
    SIGNAL(remotesChanged()),       SIGNAL(worktreesChanged()),      SIGNAL(submodulesChanged()),
    SIGNAL(parentsChanged()),       SIGNAL(changedCountChanged()),   SIGNAL(hasLoadedChanged()),
    SIGNAL(errorMessageChanged()),  SIGNAL(generationChanged()),     SIGNAL(stacksChanged()),
    SIGNAL(trunkChanged()),
};

// The second constructor argument turns status reading on; the RefsWithoutStatus case shows that
// false means status is never read and changedCount stays 0.
struct RefsFixture : ::testing::Test {
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::unique_ptr<RepositoryRefs> refs = std::make_unique<RepositoryRefs>(source, true);

    // Blocks until the refresh task has finished, so expectations after it see the published
    // values.
    void refresh() { waitForTask(refs->refresh()); }
};

TEST_F(RefsFixture, RefreshesAskedWhileOneRunsShareItsReads)
{
    Gate gate;
    source->gate = &gate;
    // With the gate shut, the first refresh is held mid-read, so the second refresh and the
    // beginRefresh call both arrive while it runs.
    QCoro::Task<void> first = refs->refresh();
    QCoro::Task<void> second = refs->refresh();
    QCoro::Task<void> third = refs->beginRefresh();
    // While reads are held nothing is published yet: the snapshot reports busy but not loaded.
    EXPECT_TRUE(refs->isRefreshing());
    EXPECT_FALSE(refs->hasLoaded());

    gate.open();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    waitForTask(std::move(third));

    // Eight reads, each exactly once, although three refreshes were asked for: the later two
    // shared the running one.
    for (const char* read : {"local", "remote", "tags", "remotes", "status", "worktrees", "submodules", "parents"})
        EXPECT_EQ(source->readsOf(QString::fromLatin1(read)), 1) << read;
    EXPECT_TRUE(refs->hasLoaded());
    EXPECT_FALSE(refs->isRefreshing());
    EXPECT_EQ(refs->localBranches(), source->local);

    // Once it is over, the next refresh reads again.
    refresh();
    // The shared refresh is over, so this one starts fresh reads and the local count reaches 2.
    EXPECT_EQ(source->readsOf(QStringLiteral("local")), 2);
}

TEST_F(RefsFixture, ARefreshThatChangesNothingPublishesNothing)
{
    refresh();
    ASSERT_EQ(refs->generation(), 1u);
    // The spies are made only after the first refresh, so they observe the second one alone; each
    // of them must stay at zero.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : valueSignals)
        spies.push_back(std::make_unique<QSignalSpy>(refs.get(), signal));

    refresh();

    EXPECT_EQ(refs->generation(), 1u);
    for (size_t i = 0; i < spies.size(); ++i)
        EXPECT_EQ(spies[i]->count(), 0) << valueSignals[i];
}

// Both a tag and a branch change between the two refreshes, yet generation goes from 1 to 2 with a
// single signal: one step per refresh, not per list.
TEST_F(RefsFixture, GenerationGrowsOnceForBranchAndTagChangesOnly)
{
    refresh();
    source->tagList.append(tag(QStringLiteral("v2"), QStringLiteral("b2")));
    source->local.append(localBranch(QStringLiteral("topic"), QStringLiteral("b2")));
    QSignalSpy generation(refs.get(), &RepositoryRefs::generationChanged);
    refresh();
    EXPECT_EQ(refs->generation(), 2u);
    EXPECT_EQ(generation.count(), 1);

    // Remotes, status and parents are published but move no generation.
    source->remoteList.append(RemoteInfo{QStringLiteral("origin"), QStringLiteral("origin"),
                                         QStringLiteral("https://example.com/r.git"), std::nullopt});
    // Entries a and b each have one side changed and c has neither, so changedCount comes out as
    // 2.
    source->statusEntries = {changed(QStringLiteral("a"), FileStatus::modified, FileStatus::unmodified),
                             changed(QStringLiteral("b"), FileStatus::unmodified, FileStatus::untracked),
                             changed(QStringLiteral("c"), FileStatus::unmodified, FileStatus::unmodified)};
    // Maps the branch "topic" to the parent "main"; parents() publishes it but the generation
    // stays 2.
    source->parents = {{QStringLiteral("topic"), QStringLiteral("main")}};
    refresh();
    EXPECT_EQ(refs->generation(), 2u);
    EXPECT_EQ(refs->remotes().size(), 1);
    EXPECT_EQ(refs->changedCount(), 2);
    EXPECT_EQ(refs->parents().value(QStringLiteral("topic")), QStringLiteral("main"));
}

TEST(RefsWithoutStatus, NeverReadsTheStatus)
{
    auto source = std::make_shared<FakeSource>();
    source->statusEntries = {changed(QStringLiteral("a"), FileStatus::modified, FileStatus::modified)};
    // With status reading off, the entry placed in the source is never read and changedCount stays
    // 0, yet the snapshot still counts as loaded.
    RepositoryRefs refs(source, false);
    waitForTask(refs.refresh());
    EXPECT_EQ(source->readsOf(QStringLiteral("status")), 0);
    EXPECT_EQ(refs.changedCount(), 0);
    EXPECT_TRUE(refs.hasLoaded());
}

TEST_F(RefsFixture, AFailedReadKeepsItsPartAndTheFirstFailureIsShown)
{
    refresh();
    const QList<TagInfo> before = refs->tags();
    source->tagList.clear();
    source->local.append(localBranch(QStringLiteral("topic"), QStringLiteral("b2")));
    // Two reads fail in one refresh; only the tags failure is shown, the tag list keeps its
    // previous value, and the new local branch is still applied.
    source->failing = {QStringLiteral("tags"), QStringLiteral("worktrees")};
    refresh();

    EXPECT_EQ(refs->tags(), before);
    EXPECT_EQ(refs->localBranches().size(), 2) << "the reads that worked are applied";
    EXPECT_EQ(refs->errorMessage(), std::optional<QString>(QStringLiteral("tags could not be read.")));
    EXPECT_EQ(refs->readError(), refs->errorMessage());

    // Dismissing clears the shown message; the next failing refresh sets a new one.
    refs->dismissError();
    EXPECT_FALSE(refs->errorMessage());

    source->failing.clear();
    source->failing.insert(QStringLiteral("remotes"));
    refresh();
    EXPECT_EQ(refs->errorMessage(), std::optional<QString>(QStringLiteral("remotes could not be read.")));
    source->failing.clear();
    // A refresh with no failures clears the error and applies the now empty tag list that was held
    // back before.
    refresh();
    EXPECT_FALSE(refs->errorMessage());
    EXPECT_TRUE(refs->tags().isEmpty());
}

TEST_F(RefsFixture, ClosingDuringARefreshPublishesNothingAndEndsTheWaiters)
{
    Gate gate;
    source->gate = &gate;
    QCoro::Task<void> waiting = refs->refresh();
    // The snapshot is destroyed while its reads wait at the gate; opening the gate afterwards must
    // finish the waiting task without touching the destroyed object.
    refs.reset();
    gate.open();
    waitForTask(std::move(waiting));
    SUCCEED() << "no use of the closed snapshot (checked under AddressSanitizer)";
}

TEST_F(RefsFixture, PullRequestsAreFetchedAtMostOnceAMinuteUnlessForced)
{
    // A fixed start time makes the clock deterministic; the lambda captures now by reference, so
    // advancing now moves the snapshot's clock too.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    refs->setClock([&now] { return now; });
    BranchPullRequest open{7, QStringLiteral("Topic"), QStringLiteral("topic"), false, QString(),
                           QStringLiteral("main"), false, std::nullopt, PRChecksStatus::passing};
    // The copy gets number 5 and is marked merged, so the source answers one open and one merged
    // pull request, and hasOpenPullRequest finds the open one for "topic".
    BranchPullRequest merged = open;
    merged.number = 5;
    merged.isMerged = true;
    source->pullRequests = QList<BranchPullRequest>{open, merged};

    refresh();
    // Only 30 seconds after the first fetch, so the second refresh leaves the pull-request read
    // count at 1.
    now = now.addSecs(30);
    refresh();
    EXPECT_EQ(source->readsOf(QStringLiteral("pullRequests")), 1);
    EXPECT_TRUE(refs->pullRequestsLoaded());
    EXPECT_TRUE(refs->hasOpenPullRequest(QStringLiteral("topic")));
    EXPECT_EQ(refs->mergedPullRequests().size(), 1);

    // Passing true forces a fetch inside the minute: count 2.
    waitForTask(refs->refreshPullRequests(true));
    EXPECT_EQ(source->readsOf(QStringLiteral("pullRequests")), 2);

    // Now is 91 seconds past the first fetch and 61 past the forced one, over a minute either way,
    // so an ordinary refresh fetches again: count 3.
    now = now.addSecs(61);
    refresh();
    EXPECT_EQ(source->readsOf(QStringLiteral("pullRequests")), 3);
}

TEST_F(RefsFixture, WithoutAHostingServiceNothingIsKnownAboutPullRequests)
{
    refresh();
    // The source answers no list at all (nullopt), so the read happens once yet nothing counts as
    // loaded and no fetch time is kept.
    EXPECT_EQ(source->readsOf(QStringLiteral("pullRequests")), 1);
    EXPECT_FALSE(refs->pullRequestsLoaded());
    EXPECT_FALSE(refs->pullRequestsFetchedAt());
}

TEST_F(RefsFixture, StackReadsRunOneAtATimeAndOnceMoreWhenAskedMeanwhile)
{
    auto reading = std::make_shared<CountingStackReading>();
    Gate gate;
    reading->gate = &gate;
    refs->setStackReading(reading);

    // refresh() returns while the stack read is still held at the gate, so a refresh does not wait
    // for its stack read.
    refresh();
    ASSERT_EQ(reading->reads, 1);
    source->local.append(localBranch(QStringLiteral("topic"), QStringLiteral("b2")));
    // Two refreshes while the first stack read is held; neither starts a read of its own.
    refresh();
    refresh();
    EXPECT_EQ(reading->reads, 1) << "the first read is still running";

    gate.open();
    // settled() waits for the held read and the one follow-up read queued for both later requests.
    waitForTask(refs->settled());
    EXPECT_EQ(reading->reads, 2) << "asked twice meanwhile, read once more";
    // The follow-up read sees the branch list as it stands after the later refreshes, two
    // branches.
    EXPECT_EQ(reading->inputs.last().localBranches.size(), 2);
    EXPECT_EQ(refs->trunk(), std::optional<QString>(QStringLiteral("main")));
}

TEST_F(RefsFixture, PlacedListsFollowTheRulesOfARefresh)
{
    // A stack whose second field is "trunk"; after it is placed, trunk() reads "trunk" instead of
    // any value from a stack read.
    BranchStack stack{QStringLiteral("api"), QStringLiteral("trunk"), {}, 0};
    RepositoryRefs::Placement placement;
    placement.localBranches = source->local;
    placement.stacks = QList<BranchStack>{stack};
    // Placing lists marks the snapshot loaded and moves the generation just as a refresh would,
    // and currentBranch finds the HEAD branch "main".
    refs->place(placement);
    EXPECT_TRUE(refs->hasLoaded());
    EXPECT_EQ(refs->generation(), 1u);
    EXPECT_EQ(refs->trunk(), std::optional<QString>(QStringLiteral("trunk")));
    EXPECT_EQ(refs->currentBranch()->name, QStringLiteral("main"));

    // Dropping the stacks and placing the same branch list again leaves the generation at 1.
    placement.stacks.reset();
    refs->place(placement);
    EXPECT_EQ(refs->generation(), 1u) << "the same list again is no change";
}

}  // namespace
