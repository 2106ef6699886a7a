/*
 * Builds and owns one repository's refs snapshot, undo manager, working-copy and history models
 * and auto-fetcher, and decides when each reloads. refresh() runs passes through the shared task
 * m_refreshRun. Each pass raises the generation and reloads the refs, working copy, history and
 * the attached git-flow and SVN models side by side. A request that arrives during a pass only
 * sets a flag, and that flag loops exactly one more pass. Secondary tabs reload lazily in showTab,
 * either by generation or, for network-backed tabs, by age. activate() starts the fetcher and the
 * folder watcher, and a watcher change or a successful fetch calls refresh; deactivate() drops the
 * watcher but leaves the fetcher running.
 */
#include "Repositories/RepositorySession.h"

#include "Core/Error.h"
#include "Core/Published.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Workspace/GitRepositoryHistorySource.h"

#include <QLoggingCategory>

namespace pallix {

namespace {

Q_LOGGING_CATEGORY(lcRepositorySession, "pallix.RepositorySession")

// One reload of a refresh: a failure is the model's to report, and must not
// stop the others or the refresh.
QCoro::Task<void> reloadQuietly(RepositorySession::Reload reload, QString what)
{
    // An empty reload, as for a place with nothing attached, finishes at once, so callers can
    // await every place the same way.
    if (!reload)
        co_return;
    // The error is logged and swallowed, so one failing model neither cancels its sibling reloads
    // in reloadAlwaysVisible nor ends runRefreshPasses; a throw not derived from std::exception
    // still propagates.
    try {
        co_await reload();
    } catch (const Error& error) {
        qCWarning(lcRepositorySession, "Reloading %s failed: %s", qUtf8Printable(what),
                  qUtf8Printable(error.description()));
    } catch (const std::exception& error) {
        qCWarning(lcRepositorySession, "Reloading %s failed: %s", qUtf8Printable(what), error.what());
    }
}

// An already finished task, which refresh() returns when it has only recorded a request for
// another pass.
QCoro::Task<void> done()
{
    co_return;
}

// A refresh, and the pass it may have asked for when one was running.
QCoro::Task<void> refreshAndSettle(QPointer<RepositorySession> self)
{
    if (!self)
        co_return;
    // While a refresh runs, this call returns at once; awaiting settled() afterwards also covers
    // the extra pass it asked for.
    co_await self->refresh();
    // The session may be destroyed while refresh is awaited, so the pointer is checked again
    // before settled() is called.
    if (self)
        co_await self->settled();
}

SessionModel placeOf(RefreshedTab tab)
{
    switch (tab) {
    case RefreshedTab::stashes:
        return SessionModel::stashes;
    case RefreshedTab::reflog:
        return SessionModel::reflog;
    case RefreshedTab::pullRequests:
        return SessionModel::pullRequests;
    case RefreshedTab::ci:
        return SessionModel::ci;
    case RefreshedTab::branchesReview:
        return SessionModel::branchesReview;
    case RefreshedTab::stack:
        return SessionModel::stack;
    }
    // Reached only for a value outside the enumerators; it falls back to stashes.
    return SessionModel::stashes;
}

bool isNetworkBacked(RefreshedTab tab)
{
    // Only these two tabs go stale by age; every other tab goes stale by refresh generation (see
    // needsRefresh).
    return tab == RefreshedTab::pullRequests || tab == RefreshedTab::ci;
}

}  // namespace

RepositorySession::RepositorySession(std::shared_ptr<GitRepository> repository, std::shared_ptr<Defaults> defaults,
                                     ChangeWatcherFactory watchers, std::optional<QString> mainRepositoryPath,
                                     QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_defaults(std::move(defaults)),
      m_watchers(std::move(watchers)), m_mainRepositoryPath(std::move(mainRepositoryPath)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // The refs snapshot is made first because both history models take a pointer to it, and the
    // undo manager comes before the working-copy model for the same reason.
    m_refs = std::make_unique<RepositoryRefs>(std::make_shared<GitRepositoryRefsSource>(*m_repository), true);
    m_gitUndoManager = std::make_unique<GitUndoManager>();
    m_gitUndoManager->follow(*m_repository);
    m_workingCopyVM = std::make_unique<WorkingCopyViewModel>(m_repository, m_gitUndoManager.get());
    // A change made on the working-copy screen reloads every screen.
    m_workingCopyVM->onRepositoryChanged = [self = QPointer<RepositorySession>(this)] {
        // Captured through a QPointer, so a change reported after the session is gone does
        // nothing.
        return refreshAndSettle(self);
    };
    m_historyVM = std::make_unique<HistoryViewModel>(std::make_shared<GitRepositoryHistorySource>(*m_repository),
                                                     m_refs.get(), m_defaults);
    // The closure holds its own shared pointer, so the repository outlives any fetch it starts.
    const std::shared_ptr<GitRepository> fetched = m_repository;
    m_autoFetcher = std::make_unique<AutoFetchScheduler>(
        [fetched] { return fetched->remote().fetch(std::nullopt, {}); }, m_repository->displayName(), *m_defaults);
    // New remote branches and ahead/behind counts after a fetch that worked.
    connect(m_autoFetcher.get(), &AutoFetchScheduler::fetched, this, [this] {
        // fetched is emitted after failed fetches too; the error check skips the refresh in that
        // case.
        if (!m_autoFetcher->lastFetchError())
            refresh();
    });
}

RepositorySession::~RepositorySession()
{
    // The fetcher is stopped only if activate started it; stop() also drops its settings observer.
    if (m_fileWatcher)
        m_fileWatcher->stop();
    if (m_autoFetcher->isStarted())
        m_autoFetcher->stop();
}

void RepositorySession::attach(SessionModel place, std::unique_ptr<QObject> model, Reload reload)
{
    // Assigning destroys any model already attached at this place.
    m_attached[place] = Attached{std::move(model), std::move(reload)};
}

QObject* RepositorySession::model(SessionModel place) const
{
    const auto it = m_attached.find(place);
    return it == m_attached.end() ? nullptr : it->second.model.get();
}

void RepositorySession::setSelectedItem(std::optional<SidebarItem> item)
{
    publish(this, m_selectedItem, std::move(item), &RepositorySession::selectedItemChanged);
}

HistoryViewModel& RepositorySession::filteredHistoryVM(const QString& branch)
{
    // Least-recently-used order: the branch moves to the end, and the front is evicted. For
    // example, with a..e kept and f requested, the order becomes b..f and a's model is erased;
    // asking for c again only moves c.
    m_filteredHistoryOrder.removeAll(branch);
    m_filteredHistoryOrder.append(branch);
    auto it = m_filteredHistoryVMs.find(branch);
    if (it == m_filteredHistoryVMs.end()) {
        auto made = std::make_unique<HistoryViewModel>(std::make_shared<GitRepositoryHistorySource>(*m_repository),
                                                       m_refs.get(), m_defaults);
        made->setFilterBranch(branch);
        it = m_filteredHistoryVMs.emplace(branch, std::move(made)).first;
    }
    // The reference is taken before eviction, and this is fine because the requested branch is
    // last in the order and capacity is positive, so its model is never erased here.
    HistoryViewModel& model = *it->second;
    while (m_filteredHistoryOrder.size() > filteredHistoryCapacity)
        m_filteredHistoryVMs.erase(m_filteredHistoryOrder.takeFirst());
    return model;
}

QCoro::Task<void> RepositorySession::refresh()
{
    if (m_isRefreshing) {
        // Any number of requests during a pass collapse into a single extra pass.
        m_needsAnotherRefresh = true;
        return done();
    }
    return m_refreshRun.join([this] { return runRefreshPasses(); });
}

QCoro::Task<void> RepositorySession::settled() const
{
    return m_refreshRun.wait();
}

QCoro::Task<void> RepositorySession::runRefreshPasses()
{
    const QPointer<RepositorySession> self(this);
    // The flag is set before the first await, so refresh calls made from inside the reloads land
    // in m_needsAnotherRefresh.
    m_isRefreshing = true;
    Q_EMIT isRefreshingChanged();
    do {
        // The flag is cleared at the start of each pass, so only requests made during this pass
        // trigger another.
        m_needsAnotherRefresh = false;
        // Each pass raises the generation, which makes every generation-based tab stale in
        // needsRefresh.
        ++m_refreshGeneration;
        ++m_refreshPasses;
        Q_EMIT refreshGenerationChanged();
        co_await reloadAlwaysVisible();
        // If the session was destroyed during the reloads, return without touching members.
        if (!self)
            co_return;
    } while (m_needsAnotherRefresh);
    m_isRefreshing = false;
    Q_EMIT isRefreshingChanged();
}

QCoro::Task<void> RepositorySession::reloadAlwaysVisible()
{
    RepositoryRefs* refs = m_refs.get();
    WorkingCopyViewModel* workingCopy = m_workingCopyVM.get();
    HistoryViewModel* history = m_historyVM.get();
    // Every reload starts before the first is awaited, so that they run at once.
    QCoro::Task<void> reloads[] = {
        reloadQuietly([refs] { return refs->refresh(); }, QStringLiteral("refs")),
        reloadQuietly([workingCopy] { return workingCopy->refresh(); }, QStringLiteral("workingCopyVM")),
        reloadQuietly([history] { return history->reload(); }, QStringLiteral("historyVM")),
        reloadAttached(SessionModel::gitFlow),
        reloadAttached(SessionModel::svn),
    };
    // The tasks are awaited in order but are already running, so the total time is the slowest
    // reload.
    for (QCoro::Task<void>& reload : reloads)
        co_await reload;
}

QCoro::Task<void> RepositorySession::reloadAttached(SessionModel place)
{
    const auto it = m_attached.find(place);
    if (it == m_attached.end())
        return reloadQuietly({}, QString());
    return reloadQuietly(it->second.reload, sessionModelCaseName(place));
}

bool RepositorySession::needsRefresh(RefreshedTab tab) const
{
    const auto it = m_tabRefreshes.find(tab);
    // A tab that has never reloaded always needs to.
    if (it == m_tabRefreshes.end())
        return true;
    if (isNetworkBacked(tab))
        return it->second.date.secsTo(m_clock()) > networkTabSeconds;
    return it->second.generation != m_refreshGeneration;
}

void RepositorySession::markRefreshed(RefreshedTab tab)
{
    m_tabRefreshes[tab] = TabRefresh{m_refreshGeneration, m_clock()};
}

QCoro::Task<void> RepositorySession::showTab(RefreshedTab tab)
{
    if (!needsRefresh(tab))
        co_return;
    // The tab is marked before the reload is awaited, so a second showTab during the reload
    // returns early. A failed reload, being swallowed, still counts until the next generation or
    // timeout.
    markRefreshed(tab);
    co_await reloadAttached(placeOf(tab));
}

QCoro::Task<void> RepositorySession::activate()
{
    const QPointer<RepositorySession> self(this);
    if (!m_isActive) {
        m_isActive = true;
        Q_EMIT isActiveChanged();
    }
    if (!m_autoFetcher->isStarted())
        m_autoFetcher->start();
    // The watcher is built once per activation. A factory that returns null leaves nothing
    // watched, but the catch-up refresh still runs.
    if (!m_fileWatcher && m_watchers) {
        m_fileWatcher = m_watchers(
            m_repository->path(),
            [self] {
                if (self)
                    self->refresh();
            },
            [self] {
                if (self)
                    self->folderRemoved();
            });
        if (m_fileWatcher)
            co_await m_fileWatcher->start();
        if (!self)
            co_return;
    }
    // Catches up with whatever changed while the tab was hidden.
    co_await refresh();
}

void RepositorySession::deactivate()
{
    if (m_isActive) {
        m_isActive = false;
        Q_EMIT isActiveChanged();
    }
    // The watcher is destroyed and the next activate builds a new one; the auto-fetcher keeps its
    // timer running.
    if (m_fileWatcher) {
        m_fileWatcher->stop();
        m_fileWatcher.reset();
    }
}

void RepositorySession::folderRemoved()
{
    qCWarning(lcRepositorySession, "The folder of %s is gone", qUtf8Printable(m_repository->path()));
    // The main repository path is passed along, and it is empty unless this is a linked worktree.
    if (onFolderRemoved)
        onFolderRemoved(m_repository->path(), m_mainRepositoryPath);
}

}  // namespace pallix
