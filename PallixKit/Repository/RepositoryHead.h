#pragma once

#include "Parsers/HeadParser.h"
#include "Records/AheadBehind.h"
#include "Records/BranchInfo.h"
#include "Records/RepositoryState.h"
#include "Repository/RepositoryContext.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace pallix {

// Counting the current branch's commits ahead of and behind its upstream walks
// their divergence; it is done only while something shows the counts.
enum class UpstreamCounting { off, on };

// The current branch and the operation in progress of one repository, as last
// read, published on the interface thread. Shared by the repository and every
// area's commands: an operation that moves HEAD or starts or ends a merge
// re-reads them here when it is done.
//
// Every read takes a new generation; its result is published only while no
// later read has started and the repository is open, so a slow, stale read
// never overwrites a newer one and nothing is published after closing.
class RepositoryHead : public QObject, public std::enable_shared_from_this<RepositoryHead> {
    Q_OBJECT

public:
    explicit RepositoryHead(RepositoryContext context);

    const std::optional<BranchInfo>& currentBranch() const { return m_currentBranch; }
    RepositoryState repositoryState() const { return m_repositoryState; }
    bool isClosed() const { return m_closed; }

    // Reads HEAD's branch and the state and publishes them, logging
    // "Refreshing status for <name>" and a change of state.
    QCoro::Task<void> refresh();
    // After checkout, commit, reset and branch renames.
    QCoro::Task<void> refreshCurrentBranch();
    // After an operation that can start or end a merge, rebase, cherry-pick,
    // revert or bisect: re-reads and publishes, logging
    // "<name> state after <operation>: <old> → <new>".
    QCoro::Task<void> redetectStateAfter(QString operation);
    // After an abort: as above, logging "<name> state: <old> → normal".
    QCoro::Task<void> redetectStateAfterAbort();
    // The state as it is on disk now, without publishing it.
    QCoro::Task<RepositoryState> readState() const;

    // A stopped interactive rebase still needs its message files when it goes
    // on; their folder, made by this process, is remembered (in memory only)
    // and removed once no rebase is in progress any more.
    QCoro::Task<void> keepScratchUntilRebaseEnds(QString folder);

    // From now on every read of the current branch counts ahead/behind; the
    // first count is published before this returns.
    QCoro::Task<void> startCountingUpstream();
    void setUpstreamCounting(UpstreamCounting counting) { m_upstreamCounting = counting; }

    // Nothing is published any more: the repository was closed.
    void close() { m_closed = true; }

    // The first publication, while opening.
    void publishOpened(std::optional<BranchInfo> branch, RepositoryState state);

    // HEAD's commit, branch and upstream in one git call (several where HEAD
    // is unborn), with the counts counted alongside when asked for.
    static QCoro::Task<std::optional<BranchInfo>> readCurrentBranch(GitShell shell, UpstreamCounting counting);
    static BranchInfo branchFrom(const HeadParser::HeadReading& reading);
    // Ahead/behind against `@{upstream}`; none when off, or when HEAD has no
    // upstream to count against.
    static QCoro::Task<std::optional<AheadBehind>> countUpstream(GitShell shell, UpstreamCounting counting);
    static void applyUpstreamCounts(std::optional<BranchInfo>& branch, const std::optional<AheadBehind>& counts);
    static QCoro::Task<RepositoryState> readRepositoryState(std::shared_ptr<GitRunner> runner, QString gitDirectory);
    // HEAD against its upstream; none when the current branch has no upstream.
    static QCoro::Task<std::optional<AheadBehind>> readUpstreamCounts(GitShell shell);
    // HEAD against the upstream already known by its full ref name.
    static QCoro::Task<std::optional<AheadBehind>> countAgainst(GitShell shell, QString upstreamRef);

Q_SIGNALS:
    void currentBranchChanged();
    void repositoryStateChanged();

private:
    struct Reading {
        std::optional<BranchInfo> branch;
        RepositoryState state = RepositoryState::normal;
    };
    static QCoro::Task<BranchInfo> readCurrentBranchPiecewise(GitShell shell);
    // Reads both; none when a newer read started meanwhile or the repository closed.
    QCoro::Task<std::optional<Reading>> readCurrent();
    // Publishes; returns the state published before.
    RepositoryState publish(Reading reading);
    void publishCurrentBranch(std::optional<BranchInfo> branch);
    void publishRepositoryState(RepositoryState state);
    QCoro::Task<void> removeScratchOfEndedRebase();

    RepositoryContext m_context;
    std::optional<BranchInfo> m_currentBranch;
    RepositoryState m_repositoryState = RepositoryState::normal;
    UpstreamCounting m_upstreamCounting = UpstreamCounting::off;
    quint64 m_generation = 0;
    bool m_closed = false;
};

}  // namespace pallix
