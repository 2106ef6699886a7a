#pragma once

#include "Core/SharedTask.h"
#include "Records/BranchCIStatus.h"
#include "Records/BranchInfo.h"
#include "Records/BranchPullRequest.h"
#include "Records/BranchStack.h"
#include "Records/RemoteInfo.h"
#include "Records/SubmoduleInfo.h"
#include "Records/TagInfo.h"
#include "Records/WorktreeInfo.h"
#include "Structure/RepositoryRefsSource.h"
#include "Structure/StackReading.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

// The one shared picture of a repository's references for a tab: branches,
// tags, remotes, worktrees, submodules, the recorded parent of each branch,
// the number of changed files, the pull request and CI status of each branch,
// and the branch stacks. Screen models read it instead of asking git
// themselves, and ask it to refresh after anything that can move a ref.
//
// Lives on the interface thread. Every value is replaced, and its signal
// emitted, only when it differs; `generation` grows only when the local or
// remote branches or the tags changed.
class RepositoryRefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<BranchInfo> localBranches READ localBranches NOTIFY localBranchesChanged)
    Q_PROPERTY(QList<BranchInfo> remoteBranches READ remoteBranches NOTIFY remoteBranchesChanged)
    Q_PROPERTY(QList<TagInfo> tags READ tags NOTIFY tagsChanged)
    Q_PROPERTY(QList<RemoteInfo> remotes READ remotes NOTIFY remotesChanged)
    Q_PROPERTY(QList<WorktreeInfo> worktrees READ worktrees NOTIFY worktreesChanged)
    Q_PROPERTY(QList<SubmoduleInfo> submodules READ submodules NOTIFY submodulesChanged)
    Q_PROPERTY(QHash<QString, QString> parents READ parents NOTIFY parentsChanged)
    Q_PROPERTY(int changedCount READ changedCount NOTIFY changedCountChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(quint64 generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(bool pullRequestsLoaded READ pullRequestsLoaded NOTIFY pullRequestsLoadedChanged)

public:
    using Parents = QHash<QString, QString>;
    using Clock = std::function<QDateTime()>;

    // `readsStatus`: whether a refresh also reads the working tree's status
    // to count the changed files.
    RepositoryRefs(std::shared_ptr<RepositoryRefsSource> source, bool readsStatus, QObject* parent = nullptr);
    ~RepositoryRefs() override;

    // Recognises the branch stacks after each refresh; none by default.
    void setStackReading(std::shared_ptr<StackReading> reading);
    // The time the 60-second rule of the pull-request and CI fetches reads.
    void setClock(Clock clock);

    const QList<BranchInfo>& localBranches() const { return m_localBranches; }
    const QList<BranchInfo>& remoteBranches() const { return m_remoteBranches; }
    const QList<TagInfo>& tags() const { return m_tags; }
    const QList<RemoteInfo>& remotes() const { return m_remotes; }
    const QList<WorktreeInfo>& worktrees() const { return m_worktrees; }
    const QList<SubmoduleInfo>& submodules() const { return m_submodules; }
    const Parents& parents() const { return m_parents; }
    const QHash<QString, BranchPullRequest>& branchPullRequests() const { return m_branchPullRequests; }
    const QList<BranchPullRequest>& mergedPullRequests() const { return m_mergedPullRequests; }
    const std::optional<QDateTime>& pullRequestsFetchedAt() const { return m_pullRequestsFetchedAt; }
    bool pullRequestsLoaded() const { return m_pullRequestsLoaded; }
    const QHash<QString, BranchCIStatus>& branchCIStatuses() const { return m_branchCIStatuses; }
    const std::optional<QDateTime>& ciStatusesFetchedAt() const { return m_ciStatusesFetchedAt; }
    int changedCount() const { return m_changedCount; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString>& readError() const { return m_readError; }
    quint64 generation() const { return m_generation; }
    const QList<BranchStack>& stacks() const { return m_stacks; }
    const QList<DuplicateBranch>& duplicateBranches() const { return m_duplicateBranches; }
    const std::optional<QString>& trunk() const { return m_trunk; }

    // Reads everything again. Callers that ask while a refresh runs wait for
    // that one: concurrent refreshes share one set of reads.
    QCoro::Task<void> refresh();
    // The same; the returned task may be dropped.
    QCoro::Task<void> beginRefresh();
    // Refreshes only when nothing has been read yet.
    QCoro::Task<void> loadIfNeeded();
    // Waits until the running refresh and stack reading are done.
    QCoro::Task<void> settled();
    void dismissError();

    // Fetch the pull requests or CI statuses again, unless a fetch of that
    // kind is running or, without `force`, the last one finished less than a
    // minute ago. The task ends with the fetch.
    QCoro::Task<void> refreshPullRequests(bool force);
    QCoro::Task<void> refreshCIStatuses(bool force);

    // Sets lists directly (what is absent stays), by the rules of a refresh;
    // given stacks also set the trunk. The snapshot counts as loaded.
    struct Placement {
        std::optional<QList<BranchInfo>> localBranches;
        std::optional<QList<BranchInfo>> remoteBranches;
        std::optional<QList<TagInfo>> tags;
        std::optional<QList<RemoteInfo>> remotes;
        std::optional<QList<WorktreeInfo>> worktrees;
        std::optional<QList<BranchStack>> stacks;
    };
    void place(Placement placement);

    // A stored pull request after it was retargeted or merged.
    void setPullRequestBase(const QString& branch, const QString& baseBranch);
    void setPullRequestMerged(const QString& branch);

    // The local branch HEAD is on.
    std::optional<BranchInfo> currentBranch() const;
    std::optional<BranchPullRequest> pullRequest(const BranchInfo& branch) const;
    std::optional<BranchCIStatus> ciStatus(const BranchInfo& branch) const;
    bool hasOpenPullRequest(const QString& branch) const;
    bool isHeadFailingCI() const;
    std::optional<BranchStack> stack(const QString& containingBranch) const;

Q_SIGNALS:
    void localBranchesChanged();
    void remoteBranchesChanged();
    void tagsChanged();
    void remotesChanged();
    void worktreesChanged();
    void submodulesChanged();
    void parentsChanged();
    void branchPullRequestsChanged();
    void mergedPullRequestsChanged();
    void pullRequestsFetchedAtChanged();
    void pullRequestsLoadedChanged();
    void branchCIStatusesChanged();
    void ciStatusesFetchedAtChanged();
    void changedCountChanged();
    void hasLoadedChanged();
    void isRefreshingChanged();
    void errorMessageChanged();
    void readErrorChanged();
    void generationChanged();
    void stacksChanged();
    void duplicateBranchesChanged();
    void trunkChanged();

private:
    struct Reads;
    QCoro::Task<void> runRefresh();
    void apply(Reads reads);
    bool applyRefLists(std::optional<QList<BranchInfo>> local, std::optional<QList<BranchInfo>> remote,
                       std::optional<QList<TagInfo>> tags);
    void growGeneration();
    void markLoaded();
    void scheduleStackRead();
    QCoro::Task<void> runStackReads();
    StackReadInput stackReadInput() const;
    void applyStackRead(StackReadResult result);
    bool fetchedRecently(const std::optional<QDateTime>& fetchedAt) const;
    QCoro::Task<void> runPullRequestFetch();
    QCoro::Task<void> runCIStatusFetch();

    std::shared_ptr<RepositoryRefsSource> m_source;
    const bool m_readsStatus;
    std::shared_ptr<StackReading> m_stackReading;
    Clock m_clock;

    QList<BranchInfo> m_localBranches;
    QList<BranchInfo> m_remoteBranches;
    QList<TagInfo> m_tags;
    QList<RemoteInfo> m_remotes;
    QList<WorktreeInfo> m_worktrees;
    QList<SubmoduleInfo> m_submodules;
    Parents m_parents;
    QHash<QString, BranchPullRequest> m_branchPullRequests;
    QList<BranchPullRequest> m_mergedPullRequests;
    std::optional<QDateTime> m_pullRequestsFetchedAt;
    bool m_pullRequestsLoaded = false;
    QHash<QString, BranchCIStatus> m_branchCIStatuses;
    std::optional<QDateTime> m_ciStatusesFetchedAt;
    int m_changedCount = 0;
    bool m_hasLoaded = false;
    bool m_isRefreshing = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_readError;
    quint64 m_generation = 0;
    QList<BranchStack> m_stacks;
    QList<DuplicateBranch> m_duplicateBranches;
    std::optional<QString> m_trunk;

    SharedTask m_refreshRun;
    SharedTask m_pullRequestRun;
    SharedTask m_ciStatusRun;
    SharedTask m_stackRun;
    bool m_needsStackRead = false;
};

}  // namespace pallix
