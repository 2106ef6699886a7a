/*
 * Holds a repository's branches, tags, remotes, worktrees, submodules, change count, pull
 * requests, CI statuses and branch stacks as published properties, each with a change signal.
 * refresh starts the pull-request and CI fetches, then runs the local reads through m_refreshRun.
 * runRefresh starts every read before awaiting any of them, and apply publishes only the reads
 * that succeeded, grows the generation when a ref list changed, and schedules a stack read. Stack
 * reads wait for any pull-request fetch and repeat while new requests arrive. Each coroutine
 * copies the shared source and checks a QPointer after awaiting, in case the object was destroyed
 * meanwhile.
 */
#include "Structure/RepositoryRefs.h"

#include "Core/Error.h"
#include "Core/Logging.h"
#include "Core/Published.h"

#include <QPointer>

namespace pallix {

namespace {

// Pull requests and CI statuses fetched fewer than this many seconds ago are not fetched again
// unless the caller forces it.
constexpr qint64 refetchSeconds = 60;

// Waits for one read; a failure yields nothing and, when it is the first of
// the run, leaves its sentence in `firstError`.
template <typename Value>
QCoro::Task<std::optional<Value>> collect(QCoro::Task<Value> read, std::optional<QString>& firstError)
{
    // Error gives its own description and other standard exceptions give their what() text. Only
    // the first failure's text is kept; later ones are dropped.
    try {
        co_return co_await std::move(read);
    } catch (const Error& error) {
        if (!firstError)
            firstError = error.description();
    } catch (const std::exception& error) {
        if (!firstError)
            firstError = QString::fromUtf8(error.what());
    }
    // A failed read yields nullopt, which apply treats as "keep the previous value".
    co_return std::nullopt;
}

int countChanged(const QList<StatusEntry>& entries)
{
    int count = 0;
    for (const StatusEntry& entry : entries) {
        // A file counts once if either its index side or its working-tree side is changed: a file
        // staged and then modified again counts 1.
        if (entry.indexStatus != FileStatus::unmodified || entry.workdirStatus != FileStatus::unmodified)
            ++count;
    }
    return count;
}

}  // namespace

// Each field stays nullopt when its read failed; status also stays nullopt when it was not
// requested.
struct RepositoryRefs::Reads {
    std::optional<QList<BranchInfo>> localBranches;
    std::optional<QList<BranchInfo>> remoteBranches;
    std::optional<QList<TagInfo>> tags;
    std::optional<QList<RemoteInfo>> remotes;
    std::optional<QList<StatusEntry>> status;
    std::optional<QList<WorktreeInfo>> worktrees;
    std::optional<QList<SubmoduleInfo>> submodules;
    std::optional<Parents> parents;
    std::optional<QString> firstError;
};

// The clock defaults to the current UTC time. setClock replaces it, which changes how
// fetchedRecently judges a fetch's age.
RepositoryRefs::RepositoryRefs(std::shared_ptr<RepositoryRefsSource> source, bool readsStatus, QObject* parent)
    : QObject(parent),
      m_source(std::move(source)),
      m_readsStatus(readsStatus),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

RepositoryRefs::~RepositoryRefs() = default;

void RepositoryRefs::setStackReading(std::shared_ptr<StackReading> reading)
{
    m_stackReading = std::move(reading);
}

void RepositoryRefs::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QCoro::Task<void> RepositoryRefs::refresh()
{
    // Both network fetches start here without being awaited, and each one decides for itself
    // whether it is due.
    refreshPullRequests(false);
    refreshCIStatuses(false);
    return m_refreshRun.join([this] { return runRefresh(); });
}

QCoro::Task<void> RepositoryRefs::beginRefresh()
{
    return refresh();
}

QCoro::Task<void> RepositoryRefs::loadIfNeeded()
{
    // Only the first call reads. place also sets m_hasLoaded, so a call after place returns at
    // once.
    if (m_hasLoaded)
        co_return;
    co_await refresh();
}

QCoro::Task<void> RepositoryRefs::settled()
{
    const QPointer<RepositoryRefs> self(this);
    co_await m_refreshRun.wait();
    // Waiting yields to the event loop, so the object may be gone before the stack run is awaited.
    if (!self)
        co_return;
    co_await m_stackRun.wait();
}

void RepositoryRefs::dismissError()
{
    // Clears only the shown message; m_readError stays until the next refresh.
    publish(this, m_errorMessage, std::nullopt, &RepositoryRefs::errorMessageChanged);
}

QCoro::Task<void> RepositoryRefs::runRefresh()
{
    const QPointer<RepositoryRefs> self(this);
    const std::shared_ptr<RepositoryRefsSource> source = m_source;
    publish(this, m_isRefreshing, true, &RepositoryRefs::isRefreshingChanged);
    publish(this, m_readError, std::nullopt, &RepositoryRefs::readErrorChanged);

    // All reads start before the first is awaited, so they run at once.
    auto localBranches = source->localBranches();
    auto remoteBranches = source->remoteBranches();
    auto tags = source->tags();
    auto remotes = source->remotes();
    std::optional<QCoro::Task<QList<StatusEntry>>> status;
    // Status is read only when the object was constructed with readsStatus.
    if (m_readsStatus)
        status.emplace(source->status());
    auto worktrees = source->worktrees();
    auto submodules = source->submodules();
    auto parents = source->branchParents();

    Reads reads;
    // Results are awaited in a fixed order, so firstError holds the first failure in this order
    // rather than the first in time.
    reads.localBranches = co_await collect(std::move(localBranches), reads.firstError);
    reads.remoteBranches = co_await collect(std::move(remoteBranches), reads.firstError);
    reads.tags = co_await collect(std::move(tags), reads.firstError);
    reads.remotes = co_await collect(std::move(remotes), reads.firstError);
    if (status)
        reads.status = co_await collect(std::move(*status), reads.firstError);
    reads.worktrees = co_await collect(std::move(worktrees), reads.firstError);
    reads.submodules = co_await collect(std::move(submodules), reads.firstError);
    reads.parents = co_await collect(std::move(parents), reads.firstError);
    // If the object was destroyed during the reads, nothing is applied.
    if (!self)
        co_return;

    apply(std::move(reads));
    scheduleStackRead();
    publish(this, m_isRefreshing, false, &RepositoryRefs::isRefreshingChanged);
}

void RepositoryRefs::apply(Reads reads)
{
    if (reads.firstError)
        qCWarning(lcGitRepository, "RepositoryRefs: read failed: %s", qUtf8Printable(*reads.firstError));
    // The read error is published even when it is nullopt, and the shown message follows it, so a
    // fully successful refresh clears both.
    publish(this, m_readError, reads.firstError, &RepositoryRefs::readErrorChanged);
    if (applyRefLists(std::move(reads.localBranches), std::move(reads.remoteBranches), std::move(reads.tags)))
        growGeneration();
    if (reads.remotes)
        publish(this, m_remotes, std::move(*reads.remotes), &RepositoryRefs::remotesChanged);
    if (reads.worktrees)
        publish(this, m_worktrees, std::move(*reads.worktrees), &RepositoryRefs::worktreesChanged);
    if (reads.submodules)
        publish(this, m_submodules, std::move(*reads.submodules), &RepositoryRefs::submodulesChanged);
    if (reads.status)
        publish(this, m_changedCount, countChanged(*reads.status), &RepositoryRefs::changedCountChanged);
    if (reads.parents)
        publish(this, m_parents, std::move(*reads.parents), &RepositoryRefs::parentsChanged);
    publish(this, m_errorMessage, m_readError, &RepositoryRefs::errorMessageChanged);
    // The object counts as loaded even when every read failed.
    markLoaded();
}

// Whether any of the three lists whose change grows the generation changed.
bool RepositoryRefs::applyRefLists(std::optional<QList<BranchInfo>> local, std::optional<QList<BranchInfo>> remote,
                                   std::optional<QList<TagInfo>> tags)
{
    bool changed = false;
    // Each list is published even after an earlier one changed, because |= does not short-circuit.
    if (local)
        changed |= publish(this, m_localBranches, std::move(*local), &RepositoryRefs::localBranchesChanged);
    if (remote)
        changed |= publish(this, m_remoteBranches, std::move(*remote), &RepositoryRefs::remoteBranchesChanged);
    if (tags)
        changed |= publish(this, m_tags, std::move(*tags), &RepositoryRefs::tagsChanged);
    return changed;
}

void RepositoryRefs::growGeneration()
{
    // Raised at most once per apply or place, however many of the three lists changed.
    ++m_generation;
    Q_EMIT generationChanged();
}

void RepositoryRefs::markLoaded()
{
    publish(this, m_hasLoaded, true, &RepositoryRefs::hasLoadedChanged);
}

void RepositoryRefs::place(Placement placement)
{
    // Fields left nullopt keep their current values. Unlike apply, this schedules no stack read
    // and leaves duplicate branches untouched.
    if (applyRefLists(std::move(placement.localBranches), std::move(placement.remoteBranches),
                      std::move(placement.tags)))
        growGeneration();
    if (placement.remotes)
        publish(this, m_remotes, std::move(*placement.remotes), &RepositoryRefs::remotesChanged);
    if (placement.worktrees)
        publish(this, m_worktrees, std::move(*placement.worktrees), &RepositoryRefs::worktreesChanged);
    if (placement.stacks) {
        std::optional<QString> trunk;
        // The trunk is taken from the first stack, and an empty stack list clears it.
        if (!placement.stacks->isEmpty())
            trunk = placement.stacks->first().trunk;
        publish(this, m_stacks, std::move(*placement.stacks), &RepositoryRefs::stacksChanged);
        publish(this, m_trunk, std::move(trunk), &RepositoryRefs::trunkChanged);
    }
    markLoaded();
}

// Stack recognition runs after every refresh and every pull-request fetch,
// one read at a time: a request while one runs asks for one more run after it.
void RepositoryRefs::scheduleStackRead()
{
    // Nothing runs before the first load or without a StackReading, so stacks are never computed
    // from lists that were never read.
    if (!m_stackReading || !m_hasLoaded)
        return;
    if (m_stackRun.isRunning()) {
        // The flag is only a boolean, so any number of requests during one run add a single extra
        // pass.
        m_needsStackRead = true;
        return;
    }
    m_stackRun.join([this] { return runStackReads(); });
}

QCoro::Task<void> RepositoryRefs::runStackReads()
{
    const QPointer<RepositoryRefs> self(this);
    const std::shared_ptr<StackReading> reading = m_stackReading;
    // Stacks use the pull requests: a fetch under way is waited for.
    co_await m_pullRequestRun.wait();
    if (!self)
        co_return;
    do {
        // The flag is cleared before each read, so a request that arrives during the read triggers
        // another pass with the lists as they are then.
        m_needsStackRead = false;
        std::optional<StackReadResult> result;
        try {
            result = co_await reading->read(stackReadInput());
        } catch (const std::exception& error) {
            // A failed read is logged and leaves the previous stacks, duplicates and trunk
            // published.
            qCWarning(lcGitRepository, "RepositoryRefs: stack reading failed: %s", qUtf8Printable(Error::describe(error)));
        }
        if (!self)
            co_return;
        if (result)
            applyStackRead(std::move(*result));
    } while (m_needsStackRead);
}

StackReadInput RepositoryRefs::stackReadInput() const
{
    return StackReadInput{m_localBranches, m_remoteBranches, m_remotes, m_worktrees,
                          m_branchPullRequests, m_mergedPullRequests, m_pullRequestsLoaded};
}

void RepositoryRefs::applyStackRead(StackReadResult result)
{
    publish(this, m_stacks, std::move(result.stacks), &RepositoryRefs::stacksChanged);
    publish(this, m_duplicateBranches, std::move(result.duplicates), &RepositoryRefs::duplicateBranchesChanged);
    publish(this, m_trunk, std::move(result.trunk), &RepositoryRefs::trunkChanged);
}

bool RepositoryRefs::fetchedRecently(const std::optional<QDateTime>& fetchedAt) const
{
    // Measures seconds from the fetch time to now: a fetch 59 s ago is recent, one 60 s ago is
    // not. A fetch time never set is never recent.
    return fetchedAt && fetchedAt->secsTo(m_clock()) < refetchSeconds;
}

QCoro::Task<void> RepositoryRefs::refreshPullRequests(bool force)
{
    // While a fetch runs, or after a recent one, the caller waits on the current run instead of
    // starting another.
    if (m_pullRequestRun.isRunning() || (!force && fetchedRecently(m_pullRequestsFetchedAt)))
        return m_pullRequestRun.wait();
    return m_pullRequestRun.join([this] { return runPullRequestFetch(); });
}

QCoro::Task<void> RepositoryRefs::runPullRequestFetch()
{
    const QPointer<RepositoryRefs> self(this);
    const std::shared_ptr<RepositoryRefsSource> source = m_source;
    std::optional<QList<BranchPullRequest>> fetched;
    try {
        fetched = co_await source->branchPullRequests();
    } catch (const std::exception& error) {
        // Tried again at the next refresh: the fetch time stays as it was.
        qCWarning(lcGitRepository, "RepositoryRefs: pull requests failed: %s", qUtf8Printable(Error::describe(error)));
        // Returning here leaves the lists and the fetch time unchanged.
        co_return;
    }
    if (!self || !fetched)
        co_return;

    QHash<QString, BranchPullRequest> open;
    QList<BranchPullRequest> merged;
    // Open pull requests are keyed by head branch, so a later open one with the same head branch
    // replaces an earlier one. Merged ones are kept in fetch order.
    for (BranchPullRequest& pullRequest : *fetched) {
        if (pullRequest.isMerged)
            merged.append(std::move(pullRequest));
        else
            open.insert(pullRequest.headBranch, std::move(pullRequest));
    }
    publish(this, m_branchPullRequests, std::move(open), &RepositoryRefs::branchPullRequestsChanged);
    publish(this, m_mergedPullRequests, std::move(merged), &RepositoryRefs::mergedPullRequestsChanged);
    publish(this, m_pullRequestsFetchedAt, std::optional<QDateTime>(m_clock()),
            &RepositoryRefs::pullRequestsFetchedAtChanged);
    // Marks that the stack input now holds fetched pull requests, before the stack read that uses
    // them is scheduled.
    publish(this, m_pullRequestsLoaded, true, &RepositoryRefs::pullRequestsLoadedChanged);
    scheduleStackRead();
}

QCoro::Task<void> RepositoryRefs::refreshCIStatuses(bool force)
{
    if (m_ciStatusRun.isRunning() || (!force && fetchedRecently(m_ciStatusesFetchedAt)))
        return m_ciStatusRun.wait();
    return m_ciStatusRun.join([this] { return runCIStatusFetch(); });
}

// Follows the same pattern as the pull-request fetch, but schedules no stack read afterwards.
QCoro::Task<void> RepositoryRefs::runCIStatusFetch()
{
    const QPointer<RepositoryRefs> self(this);
    const std::shared_ptr<RepositoryRefsSource> source = m_source;
    std::optional<QHash<QString, BranchCIStatus>> fetched;
    try {
        fetched = co_await source->branchCIStatuses();
    } catch (const std::exception& error) {
        qCWarning(lcGitRepository, "RepositoryRefs: CI statuses failed: %s", qUtf8Printable(Error::describe(error)));
        co_return;
    }
    if (!self || !fetched)
        co_return;
    publish(this, m_branchCIStatuses, std::move(*fetched), &RepositoryRefs::branchCIStatusesChanged);
    publish(this, m_ciStatusesFetchedAt, std::optional<QDateTime>(m_clock()),
            &RepositoryRefs::ciStatusesFetchedAtChanged);
}

void RepositoryRefs::setPullRequestBase(const QString& branch, const QString& baseBranch)
{
    auto found = m_branchPullRequests.find(branch);
    // Edits the cached entry in place without fetching. An unknown branch or an unchanged base
    // emits nothing.
    if (found == m_branchPullRequests.end() || found->baseBranch == baseBranch)
        return;
    found->baseBranch = baseBranch;
    Q_EMIT branchPullRequestsChanged();
}

void RepositoryRefs::setPullRequestMerged(const QString& branch)
{
    auto found = m_branchPullRequests.find(branch);
    if (found == m_branchPullRequests.end() || found->isMerged)
        return;
    // The entry stays in the map, flagged merged, so hasOpenPullRequest becomes false for it while
    // pullRequest still returns it.
    found->isMerged = true;
    Q_EMIT branchPullRequestsChanged();
}

std::optional<BranchInfo> RepositoryRefs::currentBranch() const
{
    // Returns the first local branch flagged isHEAD, or nullopt when none is flagged.
    for (const BranchInfo& branch : m_localBranches) {
        if (branch.isHEAD)
            return branch;
    }
    return std::nullopt;
}

std::optional<BranchPullRequest> RepositoryRefs::pullRequest(const BranchInfo& branch) const
{
    const auto found = m_branchPullRequests.constFind(branch.name);
    if (found == m_branchPullRequests.cend())
        return std::nullopt;
    return *found;
}

std::optional<BranchCIStatus> RepositoryRefs::ciStatus(const BranchInfo& branch) const
{
    const auto found = m_branchCIStatuses.constFind(branch.name);
    if (found == m_branchCIStatuses.cend())
        return std::nullopt;
    return *found;
}

bool RepositoryRefs::hasOpenPullRequest(const QString& branch) const
{
    const auto found = m_branchPullRequests.constFind(branch);
    return found != m_branchPullRequests.cend() && !found->isMerged;
}

bool RepositoryRefs::isHeadFailingCI() const
{
    const std::optional<BranchInfo> head = currentBranch();
    // Gives false when there is no current branch or no CI status is known for it.
    if (!head)
        return false;
    const std::optional<BranchCIStatus> status = ciStatus(*head);
    return status && isFailure(status->status);
}

std::optional<BranchStack> RepositoryRefs::stack(const QString& containingBranch) const
{
    // Returns the first stack, in m_stacks order, that has a layer for the branch.
    for (const BranchStack& candidate : m_stacks) {
        for (const StackLayer& layer : candidate.layers) {
            if (layer.branch == containingBranch)
                return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace pallix
