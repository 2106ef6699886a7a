#pragma once

#include "Core/SharedTask.h"
#include "Records/BranchInfo.h"
#include "Records/CommitInfo.h"
#include "Records/FileDiff.h"
#include "Records/SignatureStatus.h"
#include "Records/TagInfo.h"
#include "Settings/Defaults.h"
#include "Structure/CommitGraphBuilder.h"
#include "Structure/LRUCache.h"
#include "Structure/RepositoryRefs.h"
#include "Workspace/HistoryAction.h"
#include "Workspace/HistorySource.h"
#include "Workspace/ListSelection.h"

#include <QCoro/QCoroTask>
#include "Workspace/CommitRowIndex.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

enum class HistoryLayout { graph, table };

enum class CommitSyncState { incoming, outgoing };
// "Not pulled yet", "Not pushed yet".
QString commitSyncStateTitle(CommitSyncState state);

// What the detail pane shows of a commit; each part once it has been read.
struct CommitDetails {
    std::optional<QList<FileDiff>> diffs;
    std::optional<QStringList> tree;
    std::optional<SignatureStatus> signature;

    bool operator==(const CommitDetails&) const = default;
};

// The state behind the history screen: the commits of one listing, read
// page by page from one running git log, their graph, branch and tag labels,
// the marks against the upstream, the filter, the selection with its details,
// and the actions offered on it. Lives on the interface thread.
class HistoryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<pallix::CommitInfo> commits READ commits NOTIFY commitsChanged)
    Q_PROPERTY(int maxGraphColumns READ maxGraphColumns NOTIFY maxGraphColumnsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(bool isStale READ isStale NOTIFY isStaleChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isLoadingDiff READ isLoadingDiff NOTIFY isLoadingDiffChanged)
    Q_PROPERTY(bool isPerformingAction READ isPerformingAction NOTIFY isPerformingActionChanged)
    Q_PROPERTY(QString speedUpOffer READ speedUpOfferText NOTIFY speedUpOfferChanged)

public:
    enum class DetailTab { changeset, tree };
    using Selection = ListSelection<QString>;

    static constexpr int pageSize = 100;
    static constexpr qsizetype detailCacheCapacity = 50;
    // The preference the layout is kept under.
    static QString layoutKey();

    HistoryViewModel(std::shared_ptr<HistorySource> source, RepositoryRefs* refs,
                     std::shared_ptr<Defaults> defaults = {}, QObject* parent = nullptr);
    ~HistoryViewModel() override;

    const QList<CommitInfo>& commits() const { return m_commits; }
    const QList<BranchInfo>& branches() const { return m_branches; }
    const QList<TagInfo>& tags() const { return m_tags; }
    const QHash<QString, QList<BranchInfo>>& branchesBySHA() const { return m_branchesBySHA; }
    const QHash<QString, QList<TagInfo>>& tagsBySHA() const { return m_tagsBySHA; }
    // The graph node of a listed commit; a default node for any other.
    GraphNode graphNode(const QString& sha) const;
    // Whether `sha` is listed (and so has its node).
    bool hasGraphNode(const QString& sha) const { return rowOf(sha) >= 0; }
    // One node per listed commit, in list order.
    const QList<GraphNode>& graphNodes() const { return m_graphNodes; }
    int maxGraphColumns() const { return m_maxGraphColumns; }
    bool isLoading() const { return m_isLoading; }
    bool hasMore() const { return m_hasMore; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool isStale() const { return m_isStale; }
    bool pendingReload() const { return m_pendingReload; }
    const QString& searchText() const { return m_searchText; }
    const std::optional<QString>& filterBranch() const { return m_filterBranch; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString>& upstreamName() const { return m_upstreamName; }
    const QSet<QString>& incomingSHAs() const { return m_incomingSHAs; }
    const QSet<QString>& outgoingSHAs() const { return m_outgoingSHAs; }
    const QStringList& revisions() const { return m_revisions; }
    const Selection& selection() const { return m_selection; }
    const std::optional<CommitInfo>& selectedCommit() const { return m_selectedCommit; }
    const std::optional<SignatureStatus>& selectedSignature() const { return m_selectedSignature; }
    const QList<FileDiff>& commitDiffs() const { return m_commitDiffs; }
    const QSet<QString>& expandedPaths() const { return m_expandedPaths; }
    bool isLoadingDiff() const { return m_isLoadingDiff; }
    DetailTab detailTab() const { return m_detailTab; }
    HistoryLayout layout() const { return m_layout; }
    const QStringList& treeFiles() const { return m_treeFiles; }
    bool isLoadingTree() const { return m_isLoadingTree; }
    const std::optional<HistoryAction>& pendingAction() const { return m_pendingAction; }
    bool isPerformingAction() const { return m_isPerformingAction; }
    const std::optional<quint64>& appliedRefsGeneration() const { return m_appliedRefsGeneration; }
    const CommitGraphBuilder& graphBuilder() const { return m_graphBuilder; }
    LRUCache<QString, CommitDetails>& detailCache() { return m_detailCache; }
    // The question shown once when this repository's history loads slowly.
    const std::optional<QString>& speedUpOffer() const { return m_speedUpOffer; }
    QString speedUpOfferText() const { return m_speedUpOffer.value_or(QString()); }

    // The screen's callbacks.
    std::function<QCoro::Task<void>()> onRepositoryChanged;
    std::function<void(const HistoryAction&)> onAction;
    std::function<void()> onRebaseStopped;

    // The first page, unless loaded; a stale history is read again.
    QCoro::Task<void> load();
    // The next page, once it has arrived. Runs only while there is more and
    // nothing loads; callers while a page loads wait for that page.
    QCoro::Task<void> loadMore();
    // Ends the running listing and reads the history again from the top.
    QCoro::Task<void> reload();
    // The commits the filter shows, in list order.
    QList<CommitInfo> filteredCommits() const;
    void setSearchText(const QString& text);
    // The branch whose history is listed; none for HEAD. Starts a new listing.
    QCoro::Task<void> setFilterBranch(std::optional<QString> branch);
    void setLayout(HistoryLayout layout);

    // Rebuilds the labels when the refs snapshot moved on; false otherwise.
    bool applyRefsIfChanged();
    // Waits until the marks against the upstream are read.
    QCoro::Task<void> settled() const { return m_syncRun.wait(); }
    // The repository changed: a loaded history is read again when shown.
    void markStale();
    // Reads a stale history again now.
    QCoro::Task<void> reloadIfStale();

    QCoro::Task<void> select(const QString& sha);
    QCoro::Task<void> setSelection(Selection selection);
    QCoro::Task<void> setDetailTab(DetailTab tab);
    void toggleExpanded(const QString& path);
    // Loads pages until the commit is listed and selects it; otherwise says
    // it is not in this history.
    QCoro::Task<bool> reveal(const QString& sha);

    // The selected commits in list order.
    QList<CommitInfo> selectedCommits() const;
    // For a rewrite of `commits` that are already upstream.
    std::optional<QString> forcePushWarning(const QList<CommitInfo>& commits) const;
    // The message git gives a squash asked for none: the messages of the
    // commits folded together, oldest first; a squash into the parent starts
    // with the parent's.
    QCoro::Task<QString> squashMessage(HistoryAction action);

    void requestAction(HistoryAction action);
    void cancelAction();
    QCoro::Task<void> performAction(HistoryActionInput input);

    QCoro::Task<void> exportPatch(QList<CommitInfo> commits, QString file);
    QCoro::Task<void> exportFiles(CommitInfo commit, QString file);

    // Runs git's own maintenance that the offer proposes, or declines it.
    QCoro::Task<void> acceptSpeedUp();
    void declineSpeedUp();

Q_SIGNALS:
    void commitsChanged();
    void branchesChanged();
    void tagsChanged();
    void graphNodesChanged();
    void maxGraphColumnsChanged();
    void isLoadingChanged();
    void hasMoreChanged();
    void hasLoadedChanged();
    void isStaleChanged();
    void searchTextChanged();
    void filterBranchChanged();
    void errorMessageChanged();
    void upstreamNameChanged();
    void syncStateChanged();
    void revisionsChanged();
    void selectionChanged();
    void selectedCommitChanged();
    void selectedSignatureChanged();
    void commitDiffsChanged();
    void expandedPathsChanged();
    void isLoadingDiffChanged();
    void detailTabChanged();
    void layoutChanged();
    void treeFilesChanged();
    void isLoadingTreeChanged();
    void pendingActionChanged();
    void isPerformingActionChanged();
    void speedUpOfferChanged();

private:
    QCoro::Task<void> runLoadMore();
    void startListing();
    void appendPage(QList<CommitInfo> page);
    void fail(const std::exception& error, const QString& prefix = {});
    QCoro::Task<void> refreshSyncState();
    QCoro::Task<void> loadDetails();
    QCoro::Task<void> prefetchAfter(QString sha);
    void showDetails(const CommitDetails& details);
    qsizetype rowOf(const QString& sha) const { return m_rows.rowOf(sha, m_commits); }
    QCoro::Task<void> offerSpeedUpOnce();

    std::shared_ptr<HistorySource> m_source;
    QPointer<RepositoryRefs> m_refs;
    std::shared_ptr<Defaults> m_defaults;

    QList<CommitInfo> m_commits;
    CommitRowIndex m_rows;
    QList<BranchInfo> m_branches;
    QList<TagInfo> m_tags;
    QHash<QString, QList<BranchInfo>> m_branchesBySHA;
    QHash<QString, QList<TagInfo>> m_tagsBySHA;
    std::optional<SignatureStatus> m_selectedSignature;
    QList<GraphNode> m_graphNodes;
    int m_maxGraphColumns = 1;
    CommitGraphBuilder m_graphBuilder;
    bool m_isLoading = false;
    bool m_hasMore = true;
    QString m_searchText;
    std::optional<QString> m_filterBranch;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_upstreamName;
    std::optional<QString> m_upstreamRef;
    QSet<QString> m_incomingSHAs;
    QSet<QString> m_outgoingSHAs;
    QStringList m_revisions;
    Selection m_selection;
    std::optional<CommitInfo> m_selectedCommit;
    QList<FileDiff> m_commitDiffs;
    QSet<QString> m_expandedPaths;
    bool m_isLoadingDiff = false;
    DetailTab m_detailTab = DetailTab::changeset;
    HistoryLayout m_layout = HistoryLayout::graph;
    QStringList m_treeFiles;
    bool m_isLoadingTree = false;
    std::optional<HistoryAction> m_pendingAction;
    bool m_isPerformingAction = false;
    bool m_hasLoaded = false;
    bool m_isStale = false;
    bool m_pendingReload = false;
    std::optional<quint64> m_appliedRefsGeneration;
    LRUCache<QString, CommitDetails> m_detailCache{detailCacheCapacity};
    std::optional<QString> m_speedUpOffer;
    bool m_speedUpAsked = false;

    // The running listing; a new one starts for every reload.
    std::shared_ptr<CommitStream> m_stream;
    quint64 m_listing = 0;
    // Grows with every selection, so details of an old one are dropped.
    quint64 m_selectionGeneration = 0;
    SharedTask m_loadRun;
    SharedTask m_syncRun;
};

}  // namespace pallix
