/*
 * Drives the history screen. Commits are read from a CommitStream a page at a time, with one graph
 * node built per commit and an index from ids to rows for lookups. Branch and tag labels, and the
 * sets of incoming and outgoing commits, follow RepositoryRefs and are applied again only when its
 * generation moves. Selecting commits loads their diff, tree or signature into a detail cache and
 * prefetches the next older commit. Actions wait as pending until confirmed, then run through the
 * source, after which the list reloads. The counters m_listing and m_selectionGeneration let a
 * late answer for an earlier listing or selection be dropped.
 */
#include "Workspace/HistoryViewModel.h"

#include "Core/Error.h"
#include "Core/Published.h"
#include "Git/GitRepositoryError.h"

#include <QPointer>

#include <algorithm>

namespace pallix {

namespace {

// This prefix is stripped from the upstream ref to give a short name, so refs/remotes/origin/main
// is shown as origin/main.
const QString remotesPrefix = QStringLiteral("refs/remotes/");

// Waits for a read; a failure yields nothing.
template <typename Value>
QCoro::Task<std::optional<Value>> quietly(QCoro::Task<Value> read)
{
    // Only std::exception is caught; this is used where a failed read should leave a value unset
    // rather than show an error.
    try {
        co_return co_await std::move(read);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Sets give quick lookups by id when rows are checked for incoming or outgoing.
QSet<QString> setOf(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

}  // namespace

// Every state other than incoming is titled as not pushed.
QString commitSyncStateTitle(CommitSyncState state)
{
    return state == CommitSyncState::incoming ? QStringLiteral("Not pulled yet") : QStringLiteral("Not pushed yet");
}

// The layout is stored under this key as "table" or "graph".
QString HistoryViewModel::layoutKey()
{
    return Defaults::moduleKey(QStringLiteral("historyLayout"));
}

HistoryViewModel::HistoryViewModel(std::shared_ptr<HistorySource> source, RepositoryRefs* refs,
                                   std::shared_ptr<Defaults> defaults, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_refs(refs), m_defaults(std::move(defaults))
{
    // Only a stored "table" selects the table layout; a missing or different value keeps the
    // default.
    if (m_defaults) {
        const std::optional<QVariant> stored = m_defaults->value(layoutKey());
        if (stored && stored->toString() == QLatin1String("table"))
            m_layout = HistoryLayout::table;
    }
    // Labels and sync state are brought up to date each time the refs' generation changes.
    if (m_refs)
        connect(m_refs, &RepositoryRefs::generationChanged, this, [this] { applyRefsIfChanged(); });
}

HistoryViewModel::~HistoryViewModel()
{
    // The stream is stopped so that it produces no more pages for a destroyed model.
    if (m_stream)
        m_stream->stop();
}

// ---------------------------------------------------------------------------
// Paging

QCoro::Task<void> HistoryViewModel::load()
{
    // The list is read again only when nothing has loaded yet or it was marked stale.
    if (m_hasLoaded && !m_isStale)
        co_return;
    co_await reload();
}

void HistoryViewModel::startListing()
{
    // The old stream is stopped and m_listing is bumped, so a page still in flight for it is
    // dropped in runLoadMore.
    if (m_stream)
        m_stream->stop();
    m_stream = m_source->logStream(m_filterBranch);
    ++m_listing;
    m_graphBuilder = CommitGraphBuilder();
    // Rows, the graph builder and the commits are reset together, because graph nodes and rows are
    // found by position in m_commits.
    m_rows.clear();
    publish(this, m_commits, QList<CommitInfo>(), &HistoryViewModel::commitsChanged);
    publish(this, m_graphNodes, QList<GraphNode>(), &HistoryViewModel::graphNodesChanged);
    publish(this, m_maxGraphColumns, 1, &HistoryViewModel::maxGraphColumnsChanged);
    publish(this, m_hasMore, true, &HistoryViewModel::hasMoreChanged);
    publish(this, m_isStale, false, &HistoryViewModel::isStaleChanged);
    m_pendingReload = false;
    // The revisions name what is being listed: the filtered branch, or else HEAD.
    const QStringList revisions{m_filterBranch.value_or(QStringLiteral("HEAD"))};
    publish(this, m_revisions, revisions, &HistoryViewModel::revisionsChanged);
}

QCoro::Task<void> HistoryViewModel::reload()
{
    const QPointer<HistoryViewModel> self(this);
    startListing();
    // Refs whose generation moved since they were last applied are applied now; otherwise this
    // does nothing.
    applyRefsIfChanged();
    offerSpeedUpOnce();
    // A page of the listing that was just ended finishes at once, unused.
    co_await m_loadRun.wait();
    if (!self)
        co_return;
    co_await loadMore();
}

QCoro::Task<void> HistoryViewModel::loadMore()
{
    // A load that is already running is shared rather than started a second time.
    if (m_loadRun.isRunning())
        return m_loadRun.wait();
    if (!m_hasMore)
        return m_loadRun.wait();
    // A stream is created on first use, so loadMore also works before any reload.
    if (!m_stream)
        startListing();
    return m_loadRun.join([this] { return runLoadMore(); });
}

QCoro::Task<void> HistoryViewModel::runLoadMore()
{
    const QPointer<HistoryViewModel> self(this);
    // The stream and the listing number are captured before the await, so the page is checked
    // against the listing it was requested for.
    const std::shared_ptr<CommitStream> stream = m_stream;
    const quint64 listing = m_listing;
    publish(this, m_isLoading, true, &HistoryViewModel::isLoadingChanged);
    publish(this, m_errorMessage, std::nullopt, &HistoryViewModel::errorMessageChanged);

    QList<CommitInfo> page;
    std::optional<QString> failure;
    try {
        page = co_await stream->next(pageSize);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return;
    // Loading ends even for a listing that was replaced, but that listing's page or error is then
    // dropped.
    publish(this, m_isLoading, false, &HistoryViewModel::isLoadingChanged);
    if (listing != m_listing)
        co_return;
    if (failure) {
        publish(this, m_errorMessage, failure, &HistoryViewModel::errorMessageChanged);
        co_return;
    }
    appendPage(std::move(page));
    // hasLoaded becomes true only once a page, empty or not, has arrived without an error.
    publish(this, m_hasLoaded, true, &HistoryViewModel::hasLoadedChanged);
}

void HistoryViewModel::appendPage(QList<CommitInfo> page)
{
    // A page shorter than pageSize ends the listing; a full last page costs one more read, which
    // comes back empty and ends it.
    publish(this, m_hasMore, page.size() == pageSize, &HistoryViewModel::hasMoreChanged);
    if (page.isEmpty())
        return;
    // One node per commit, in the same order: a node is found through its commit's row.
    m_graphNodes += m_graphBuilder.build(page);
    // addFrom indexes only the new rows, starting at the old size: with 200 commits loaded and 100
    // added, it indexes rows 200 to 299.
    const qsizetype firstNew = m_commits.size();
    m_commits += std::move(page);
    m_rows.addFrom(m_commits, firstNew);
    Q_EMIT graphNodesChanged();
    Q_EMIT commitsChanged();
    publish(this, m_maxGraphColumns, m_graphBuilder.columnCount(), &HistoryViewModel::maxGraphColumnsChanged);
    // When a selection's focus arrived before its commit was loaded, that commit becomes selected
    // once its page comes in; a commit that is already selected is left alone.
    if (const qsizetype focus = m_selection.focus ? rowOf(*m_selection.focus) : -1; !m_selectedCommit && focus >= 0)
        publish(this, m_selectedCommit, std::optional<CommitInfo>(m_commits[focus]),
                &HistoryViewModel::selectedCommitChanged);
}

GraphNode HistoryViewModel::graphNode(const QString& sha) const
{
    const qsizetype row = rowOf(sha);
    // An unknown id, or a row beyond the nodes built so far, gives a default node.
    return row >= 0 && row < m_graphNodes.size() ? m_graphNodes[row] : GraphNode();
}

QList<CommitInfo> HistoryViewModel::filteredCommits() const
{
    // Matching ignores case and surrounding spaces. An id must start with the query, while the
    // message, author name and email need only contain it; for example, "fix" matches the message
    // "Fix login".
    const QString query = m_searchText.trimmed().toLower();
    if (query.isEmpty())
        return m_commits;
    QList<CommitInfo> shown;
    for (const CommitInfo& commit : m_commits) {
        if (commit.id.startsWith(query) || commit.message().toLower().contains(query)
            || commit.authorName.toLower().contains(query) || commit.authorEmail.toLower().contains(query))
            shown.append(commit);
    }
    return shown;
}

void HistoryViewModel::setSearchText(const QString& text)
{
    publish(this, m_searchText, text, &HistoryViewModel::searchTextChanged);
}

QCoro::Task<void> HistoryViewModel::setFilterBranch(std::optional<QString> branch)
{
    // publish reports whether the branch changed; an unchanged branch still reloads when nothing
    // has loaded yet.
    if (!publish(this, m_filterBranch, std::move(branch), &HistoryViewModel::filterBranchChanged) && m_hasLoaded)
        co_return;
    co_await reload();
}

void HistoryViewModel::setLayout(HistoryLayout layout)
{
    // The layout is saved only when it actually changes, as "table" or "graph".
    if (!publish(this, m_layout, layout, &HistoryViewModel::layoutChanged))
        return;
    if (m_defaults)
        m_defaults->setValue(layoutKey(), layout == HistoryLayout::table ? QStringLiteral("table") : QStringLiteral("graph"));
}

// ---------------------------------------------------------------------------
// Labels, marks and staleness

bool HistoryViewModel::applyRefsIfChanged()
{
    // Nothing happens until the refs have loaded, and they are applied again only when their
    // generation differs from the one last applied.
    if (!m_refs || !m_refs->hasLoaded())
        return false;
    const quint64 generation = m_refs->generation();
    if (m_appliedRefsGeneration == generation)
        return false;
    m_appliedRefsGeneration = generation;

    // Local and remote branches share one list and are grouped by the commit they point at, so
    // each row can find its labels.
    QList<BranchInfo> branches = m_refs->localBranches() + m_refs->remoteBranches();
    QHash<QString, QList<BranchInfo>> branchesBySHA;
    for (const BranchInfo& branch : std::as_const(branches))
        branchesBySHA[branch.targetSHA].append(branch);
    QHash<QString, QList<TagInfo>> tagsBySHA;
    for (const TagInfo& tag : m_refs->tags())
        tagsBySHA[tag.targetSHA].append(tag);
    const bool branchesMoved = publish(this, m_branches, std::move(branches), &HistoryViewModel::branchesChanged);
    const bool tagsMoved = publish(this, m_tags, m_refs->tags(), &HistoryViewModel::tagsChanged);
    // The lookups are replaced only when the published lists changed.
    if (branchesMoved)
        m_branchesBySHA = std::move(branchesBySHA);
    if (tagsMoved)
        m_tagsBySHA = std::move(tagsBySHA);

    const std::optional<BranchInfo> current = m_refs->currentBranch();
    // This is the current branch's upstream; with no current branch or no upstream,
    // refreshSyncState empties both sync sets.
    m_upstreamRef = current ? current->upstream : std::nullopt;
    std::optional<QString> upstreamName = m_upstreamRef;
    if (upstreamName && upstreamName->startsWith(remotesPrefix))
        upstreamName = upstreamName->mid(remotesPrefix.size());
    publish(this, m_upstreamName, std::move(upstreamName), &HistoryViewModel::upstreamNameChanged);
    // This works out again which commits are not yet pulled or pushed under the new refs.
    m_syncRun.join([this] { return refreshSyncState(); });
    return true;
}

QCoro::Task<void> HistoryViewModel::refreshSyncState()
{
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    QSet<QString> incoming;
    QSet<QString> outgoing;
    if (m_upstreamRef) {
        // Both reads start before either is awaited: HEAD..upstream gives what is not pulled, and
        // upstream..HEAD what is not pushed.
        auto pulling = quietly(source->commitIDs(QStringLiteral("HEAD"), *m_upstreamRef));
        auto pushing = quietly(source->commitIDs(*m_upstreamRef, QStringLiteral("HEAD")));
        const std::optional<QStringList> notPulled = co_await std::move(pulling);
        const std::optional<QStringList> notPushed = co_await std::move(pushing);
        // If either read fails, both sets stay as they were.
        if (!self || !notPulled || !notPushed)
            co_return;
        incoming = setOf(*notPulled);
        outgoing = setOf(*notPushed);
    }
    // syncStateChanged fires only when one of the sets actually differs.
    const bool changed = incoming != m_incomingSHAs || outgoing != m_outgoingSHAs;
    m_incomingSHAs = std::move(incoming);
    m_outgoingSHAs = std::move(outgoing);
    if (changed)
        Q_EMIT syncStateChanged();
}

void HistoryViewModel::markStale()
{
    // Before the first load there is nothing to mark.
    if (!m_hasLoaded)
        return;
    publish(this, m_isStale, true, &HistoryViewModel::isStaleChanged);
    // While a load or an action runs, the reload is only noted as pending.
    if (m_isLoading || m_isPerformingAction)
        m_pendingReload = true;
}

QCoro::Task<void> HistoryViewModel::reloadIfStale()
{
    if (!m_isStale)
        co_return;
    co_await reload();
}

// ---------------------------------------------------------------------------
// Selection and details

QCoro::Task<void> HistoryViewModel::select(const QString& sha)
{
    return setSelection(Selection::single(sha));
}

QCoro::Task<void> HistoryViewModel::setSelection(Selection selection)
{
    publish(this, m_selection, std::move(selection), &HistoryViewModel::selectionChanged);
    std::optional<CommitInfo> focused;
    const qsizetype focus = m_selection.focus ? rowOf(*m_selection.focus) : -1;
    // The focused commit counts as selected only when it is loaded and is among the selected rows.
    if (focus >= 0 && m_selection.rows.contains(*m_selection.focus))
        focused = m_commits[focus];
    publish(this, m_selectedCommit, std::move(focused), &HistoryViewModel::selectedCommitChanged);
    // Bumping the generation makes any detail load begun for an earlier selection drop its answer.
    ++m_selectionGeneration;
    co_await loadDetails();
}

QCoro::Task<void> HistoryViewModel::setDetailTab(DetailTab tab)
{
    // Choosing the tab that is already open does nothing.
    if (!publish(this, m_detailTab, tab, &HistoryViewModel::detailTabChanged))
        co_return;
    ++m_selectionGeneration;
    co_await loadDetails();
}

void HistoryViewModel::toggleExpanded(const QString& path)
{
    // remove reports whether the path was present, and if it was not, the path is added, so each
    // call flips it.
    if (!m_expandedPaths.remove(path))
        m_expandedPaths.insert(path);
    Q_EMIT expandedPathsChanged();
}

void HistoryViewModel::showDetails(const CommitDetails& details)
{
    // Parts that have not been read yet show as empty lists; the signature is passed on as it is.
    publish(this, m_commitDiffs, details.diffs.value_or(QList<FileDiff>()), &HistoryViewModel::commitDiffsChanged);
    publish(this, m_treeFiles, details.tree.value_or(QStringList()), &HistoryViewModel::treeFilesChanged);
    publish(this, m_selectedSignature, details.signature, &HistoryViewModel::selectedSignatureChanged);
}

QCoro::Task<void> HistoryViewModel::loadDetails()
{
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    const quint64 generation = m_selectionGeneration;
    // With no selected commit, the details are cleared and both loading flags turn off.
    if (!m_selectedCommit) {
        showDetails({});
        publish(this, m_isLoadingDiff, false, &HistoryViewModel::isLoadingDiffChanged);
        publish(this, m_isLoadingTree, false, &HistoryViewModel::isLoadingTreeChanged);
        co_return;
    }
    const QString sha = m_selectedCommit->id;
    // Cached parts are shown at once; only the open tab's part and a missing signature are read.
    CommitDetails details = m_detailCache.value(sha).value_or(CommitDetails());
    showDetails(details);
    const bool needsDiffs = m_detailTab == DetailTab::changeset && !details.diffs;
    const bool needsTree = m_detailTab == DetailTab::tree && !details.tree;
    const bool needsSignature = !details.signature;
    publish(this, m_isLoadingDiff, needsDiffs, &HistoryViewModel::isLoadingDiffChanged);
    publish(this, m_isLoadingTree, needsTree, &HistoryViewModel::isLoadingTreeChanged);

    if (needsDiffs || needsTree || needsSignature) {
        // Started together, awaited in turn.
        std::optional<QCoro::Task<std::optional<QList<FileDiff>>>> diffs;
        std::optional<QCoro::Task<std::optional<QStringList>>> tree;
        std::optional<QCoro::Task<std::optional<CommitInfo>>> detail;
        if (needsDiffs)
            diffs.emplace(quietly(source->commitDiffs(sha)));
        if (needsTree)
            tree.emplace(quietly(source->treeFiles(sha)));
        if (needsSignature)
            detail.emplace(quietly(source->commitDetail(sha)));
        if (diffs)
            details.diffs = co_await std::move(*diffs);
        if (tree)
            details.tree = co_await std::move(*tree);
        if (detail) {
            const std::optional<CommitInfo> read = co_await std::move(*detail);
            // A commit counts as verified whenever isSigned is set; a failed read leaves the
            // signature unknown.
            if (read)
                details.signature = read->isSigned ? SignatureStatus::verified : SignatureStatus::unsigned_;
        }
        if (!self)
            co_return;
        // What was read stays useful even when the selection moved on.
        CommitDetails cached = m_detailCache.value(sha).value_or(CommitDetails());
        // Parts already in the cache take precedence, so two loads of one commit cannot erase each
        // other's results; a failed read stays unset and is tried again next time.
        if (!cached.diffs)
            cached.diffs = details.diffs;
        if (!cached.tree)
            cached.tree = details.tree;
        if (!cached.signature)
            cached.signature = details.signature;
        m_detailCache.insert(sha, cached);
        // The shown details and the loading flags change only if the selection is still the one
        // this load began for.
        if (generation != m_selectionGeneration)
            co_return;
        showDetails(cached);
        publish(this, m_isLoadingDiff, false, &HistoryViewModel::isLoadingDiffChanged);
        publish(this, m_isLoadingTree, false, &HistoryViewModel::isLoadingTreeChanged);
    }
    // This runs after every load, even when every part came from the cache.
    prefetchAfter(sha);
}

// The commit below the selection is the one most likely looked at next.
QCoro::Task<void> HistoryViewModel::prefetchAfter(QString sha)
{
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    const qsizetype row = rowOf(sha);
    // The last loaded row has no next commit to prefetch.
    if (row < 0 || row + 1 >= m_commits.size())
        co_return;
    const QString next = m_commits[row + 1].id;
    if (m_detailCache.contains(next))
        co_return;
    // Only the diffs and the signature are prefetched; the tree is read when the tree tab asks for
    // it.
    auto diffs = quietly(source->commitDiffs(next));
    auto detail = quietly(source->commitDetail(next));
    CommitDetails details;
    details.diffs = co_await std::move(diffs);
    const std::optional<CommitInfo> read = co_await std::move(detail);
    // The cache is checked again because a selection may have filled it during the awaits, and
    // that entry is kept.
    if (!self || m_detailCache.contains(next))
        co_return;
    if (read)
        details.signature = read->isSigned ? SignatureStatus::verified : SignatureStatus::unsigned_;
    m_detailCache.insert(next, details);
}

QCoro::Task<bool> HistoryViewModel::reveal(const QString& sha)
{
    const QPointer<HistoryViewModel> self(this);
    // A full id is found through the row index; otherwise the first loaded id that starts with the
    // given text is used.
    const auto find = [this, &sha]() -> std::optional<QString> {
        if (rowOf(sha) >= 0)
            return sha;
        for (const CommitInfo& commit : std::as_const(m_commits)) {
            if (commit.id.startsWith(sha))
                return commit.id;
        }
        return std::nullopt;
    };
    std::optional<QString> found = find();
    // Pages are loaded until the commit turns up, the listing ends or an error shows; checking for
    // the error keeps a page that keeps failing from looping forever.
    while (!found && m_hasMore && !m_errorMessage) {
        co_await loadMore();
        if (!self)
            co_return false;
        found = find();
    }
    if (found) {
        co_await select(*found);
        co_return true;
    }
    // The message names the filtered branch, else the current branch, else HEAD, for example
    // "Commit abc1234 isn't in main's history."
    QString history = QStringLiteral("HEAD");
    if (m_filterBranch)
        history = *m_filterBranch;
    else if (const std::optional<BranchInfo> current = m_refs ? m_refs->currentBranch() : std::nullopt)
        history = current->name;
    const QString message = QStringLiteral("Commit ") + sha.left(7) + QStringLiteral(" isn't in ") + history
                            + QStringLiteral("'s history.");
    publish(this, m_errorMessage, std::optional<QString>(message), &HistoryViewModel::errorMessageChanged);
    co_return false;
}

// ---------------------------------------------------------------------------
// Actions and export

QList<CommitInfo> HistoryViewModel::selectedCommits() const
{
    // Commits are returned in list order, newest first, not in the order they were picked.
    QList<CommitInfo> selected;
    for (const CommitInfo& commit : m_commits) {
        if (m_selection.rows.contains(commit.id))
            selected.append(commit);
    }
    return selected;
}

std::optional<QString> HistoryViewModel::forcePushWarning(const QList<CommitInfo>& commits) const
{
    // Without an upstream, nothing is known to be pushed, so there is no warning.
    if (!m_upstreamRef)
        return std::nullopt;
    qsizetype pushed = 0;
    for (const CommitInfo& commit : commits) {
        // A commit that is not in the outgoing set counts as already on the upstream. Example: 3
        // commits with 1 outgoing give "2 of these commits are already on origin/main; …".
        if (!m_outgoingSHAs.contains(commit.id))
            ++pushed;
    }
    if (pushed == 0)
        return std::nullopt;
    return QString::number(pushed) + QStringLiteral(" of these commit")
           + (pushed == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) + QStringLiteral(" already on ")
           + m_upstreamName.value_or(QStringLiteral("the upstream"))
           + QStringLiteral("; pushing afterwards needs a force push.");
}

QCoro::Task<QString> HistoryViewModel::squashMessage(HistoryAction action)
{
    // The commits are sorted by falling row, so the oldest commit's message comes first;
    // stable_sort keeps commits with equal rows in the order given.
    QList<CommitInfo> folded = std::move(action.commits);
    // The list runs newest first: the older of two sits further down.
    std::stable_sort(folded.begin(), folded.end(),
                     [this](const CommitInfo& a, const CommitInfo& b) { return rowOf(a.id) > rowOf(b.id); });
    // A single-commit squash folds the commit into its first parent, whose message goes first; the
    // parent comes from the loaded list or, if it is not there, from the source.
    if (action.kind == HistoryAction::Kind::squash && folded.size() == 1 && !folded.first().parentIDs.isEmpty()) {
        const QString parentID = folded.first().parentIDs.first();
        std::optional<CommitInfo> parent;
        if (const qsizetype row = rowOf(parentID); row >= 0) {
            parent = m_commits[row];
        } else {
            const QPointer<HistoryViewModel> self(this);
            const std::shared_ptr<HistorySource> source = m_source;
            try {
                parent = co_await source->commitDetail(parentID);
            } catch (const std::exception&) {
                // The parent's message is then left for the user to add.
            }
            if (!self)
                co_return QString();
        }
        if (parent)
            folded.prepend(*parent);
    }
    QStringList messages;
    for (const CommitInfo& commit : std::as_const(folded))
        messages.append(commit.message().trimmed());
    // The trimmed messages are joined with one empty line between them: a parent "A" and a commit
    // "B" give A, an empty line, then B.
    co_return messages.join(QStringLiteral("\n\n"));
}

void HistoryViewModel::requestAction(HistoryAction action)
{
    publish(this, m_pendingAction, std::optional<HistoryAction>(std::move(action)),
            &HistoryViewModel::pendingActionChanged);
}

void HistoryViewModel::cancelAction()
{
    publish(this, m_pendingAction, std::nullopt, &HistoryViewModel::pendingActionChanged);
}

QCoro::Task<void> HistoryViewModel::performAction(HistoryActionInput input)
{
    // A second confirmation while one runs, or a confirmation with nothing pending, does nothing.
    if (!m_pendingAction || m_isPerformingAction)
        co_return;
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    // The action is copied before the pending one is cleared.
    const HistoryAction action = *m_pendingAction;
    publish(this, m_pendingAction, std::nullopt, &HistoryViewModel::pendingActionChanged);
    publish(this, m_isPerformingAction, true, &HistoryViewModel::isPerformingActionChanged);
    publish(this, m_errorMessage, std::nullopt, &HistoryViewModel::errorMessageChanged);

    std::optional<QString> failure;
    bool stopped = false;
    try {
        co_await source->perform(action, std::move(input));
    } catch (const GitRepositoryError& error) {
        // A rebase that stopped for the user is not shown as an error: onRebaseStopped runs, and
        // the repository hook and the reload still follow.
        stopped = error.kind() == GitRepositoryError::Kind::rebaseStopped;
        failure = error.description();
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return;
    publish(this, m_isPerformingAction, false, &HistoryViewModel::isPerformingActionChanged);
    if (stopped) {
        if (onRebaseStopped)
            onRebaseStopped();
    } else if (failure) {
        // Any other failure shows its message and skips the hook and the reload.
        publish(this, m_errorMessage, failure, &HistoryViewModel::errorMessageChanged);
        co_return;
    } else if (onAction) {
        onAction(action);
    }
    if (onRepositoryChanged) {
        // The hook is copied before the await, so the copy survives if the hook replaces
        // onRepositoryChanged or destroys this model.
        const auto changed = onRepositoryChanged;
        co_await changed();
        if (!self)
            co_return;
    }
    // After a success or a stopped rebase the list is reloaded, since commits may have moved.
    co_await reload();
}

QCoro::Task<void> HistoryViewModel::exportPatch(QList<CommitInfo> commits, QString file)
{
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    QStringList shas;
    for (const CommitInfo& commit : commits)
        shas.append(commit.id);
    std::optional<QString> failure;
    try {
        co_await source->exportPatches(shas, file);
    } catch (const std::exception& error) {
        // Success is silent; only a failure is shown, with a prefix for the user.
        failure = QStringLiteral("Couldn't save the patch: ") + Error::describe(error);
    }
    if (self && failure)
        publish(this, m_errorMessage, failure, &HistoryViewModel::errorMessageChanged);
}

QCoro::Task<void> HistoryViewModel::exportFiles(CommitInfo commit, QString file)
{
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    std::optional<QString> failure;
    try {
        co_await source->exportFiles(commit.id, file);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Couldn't export the files: ") + Error::describe(error);
    }
    if (self && failure)
        publish(this, m_errorMessage, failure, &HistoryViewModel::errorMessageChanged);
}

// ---------------------------------------------------------------------------
// The one-time offer to speed history up

QCoro::Task<void> HistoryViewModel::offerSpeedUpOnce()
{
    if (m_speedUpAsked)
        co_return;
    // The flag is set before the await, so later reloads do not ask again while the check runs.
    m_speedUpAsked = true;
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    const std::optional<bool> slow = co_await quietly(source->historyLoadsSlowly());
    // A failed check counts as not slow.
    if (!self || !slow || !*slow)
        co_return;
    publish(this, m_speedUpOffer,
            std::optional<QString>(QStringLiteral("This repository's history loads slowly. Speed it up?")),
            &HistoryViewModel::speedUpOfferChanged);
}

QCoro::Task<void> HistoryViewModel::acceptSpeedUp()
{
    if (!m_speedUpOffer)
        co_return;
    const QPointer<HistoryViewModel> self(this);
    const std::shared_ptr<HistorySource> source = m_source;
    // The offer is cleared before the work starts, so it cannot be accepted twice.
    publish(this, m_speedUpOffer, std::nullopt, &HistoryViewModel::speedUpOfferChanged);
    try {
        co_await source->speedUpHistory();
    } catch (const std::exception& error) {
        if (self)
            publish(this, m_errorMessage, std::optional<QString>(Error::describe(error)),
                    &HistoryViewModel::errorMessageChanged);
    }
}

void HistoryViewModel::declineSpeedUp()
{
    // m_speedUpAsked stays set, so a declined offer does not come back for this model.
    publish(this, m_speedUpOffer, std::nullopt, &HistoryViewModel::speedUpOfferChanged);
}

}  // namespace pallix
