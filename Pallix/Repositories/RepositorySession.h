#pragma once

#include "Core/SharedTask.h"
#include "Repositories/RefreshedTab.h"
#include "Repositories/SessionModel.h"
#include "Repositories/SidebarItem.h"
#include "Repositories/TabRefresh.h"
#include "Repository/GitRepository.h"
#include "Services/AutoFetchScheduler.h"
#include "Settings/Defaults.h"
#include "Structure/ChangeWatcher.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"
#include "Workspace/HistoryViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pallix {

// Everything one repository tab shows, and when each part reloads: the
// repository, the refs snapshot the screens share, the screen models, the
// undo manager, the automatic fetch and, while the tab is on screen, the
// watcher of the folder. Screen models never reload each other; they ask the
// session, which runs one refresh at a time and folds the requests made
// meanwhile into one more pass. Lives on the interface thread.
class RepositorySession : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 refreshGeneration READ refreshGeneration NOTIFY refreshGenerationChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)

public:
    using Clock = std::function<QDateTime()>;
    using Reload = std::function<QCoro::Task<void>()>;
    // The repository's folder and, for a linked worktree, its main repository's.
    using FolderRemoved = std::function<void(const QString& path, const std::optional<QString>& otherPath)>;

    // Network-backed tabs reload when their last reload is older than this.
    static constexpr qint64 networkTabSeconds = 30;
    // How many filtered history models are kept, the most recently used.
    static constexpr qsizetype filteredHistoryCapacity = 5;

    // `watchers` makes the folder watcher while the tab is active; none
    // watches nothing.
    RepositorySession(std::shared_ptr<GitRepository> repository, std::shared_ptr<Defaults> defaults,
                      ChangeWatcherFactory watchers = {}, std::optional<QString> mainRepositoryPath = std::nullopt,
                      QObject* parent = nullptr);
    ~RepositorySession() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }

    GitRepository& repository() const { return *m_repository; }
    // For a model that keeps the repository for as long as it lives.
    const std::shared_ptr<GitRepository>& sharedRepository() const { return m_repository; }
    RepositoryRefs& refs() const { return *m_refs; }
    WorkingCopyViewModel& workingCopyVM() const { return *m_workingCopyVM; }
    HistoryViewModel& historyVM() const { return *m_historyVM; }
    GitUndoManager& gitUndoManager() const { return *m_gitUndoManager; }
    AutoFetchScheduler& autoFetcher() const { return *m_autoFetcher; }
    const std::optional<QString>& mainRepositoryPath() const { return m_mainRepositoryPath; }

    // A screen model that joins the session once its screen exists. `reload`
    // brings it up to date: with every refresh for the git-flow and SVN
    // states, when its tab is shown for the secondary tabs. Replaces what
    // was attached in that place.
    void attach(SessionModel place, std::unique_ptr<QObject> model, Reload reload);
    QObject* model(SessionModel place) const;
    template <typename Model>
    Model* model(SessionModel place) const
    {
        return qobject_cast<Model*>(model(place));
    }

    const std::optional<SidebarItem>& selectedItem() const { return m_selectedItem; }
    void setSelectedItem(std::optional<SidebarItem> item);

    // History filtered to one branch, made on first use and kept among the
    // few most recently used; the key is the branch's name.
    HistoryViewModel& filteredHistoryVM(const QString& branch);
    const QStringList& filteredHistoryOrder() const { return m_filteredHistoryOrder; }

    qint64 refreshGeneration() const { return m_refreshGeneration; }
    // Passes run since the session began.
    qint64 refreshPasses() const { return m_refreshPasses; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool needsAnotherRefresh() const { return m_needsAnotherRefresh; }
    const std::map<RefreshedTab, TabRefresh>& tabRefreshes() const { return m_tabRefreshes; }
    bool isActive() const { return m_isActive; }
    bool isWatching() const { return m_fileWatcher != nullptr; }

    // Brings the always-visible state up to date: the refs snapshot, the
    // working copy, the history, the git-flow and the SVN state, at once.
    // During a refresh it only asks for one more pass and returns at once;
    // settled() waits for that pass too.
    QCoro::Task<void> refresh();
    // Waits until no refresh runs.
    QCoro::Task<void> settled() const;

    bool needsRefresh(RefreshedTab tab) const;
    void markRefreshed(RefreshedTab tab);
    // The tab came on screen: its model reloads when it needs to.
    QCoro::Task<void> showTab(RefreshedTab tab);

    // The tab is on screen: watch the folder, fetch on the timer, and catch
    // up with what happened while the tab was hidden.
    QCoro::Task<void> activate();
    void deactivate();

    // Called when the watcher finds the repository's folder gone.
    FolderRemoved onFolderRemoved;

Q_SIGNALS:
    void refreshGenerationChanged();
    void isRefreshingChanged();
    void isActiveChanged();
    void selectedItemChanged();

private:
    struct Attached {
        std::unique_ptr<QObject> model;
        Reload reload;
    };

    QCoro::Task<void> runRefreshPasses();
    QCoro::Task<void> reloadAlwaysVisible();
    QCoro::Task<void> reloadAttached(SessionModel place);
    void folderRemoved();

    std::shared_ptr<GitRepository> m_repository;
    std::shared_ptr<Defaults> m_defaults;
    ChangeWatcherFactory m_watchers;
    std::optional<QString> m_mainRepositoryPath;
    Clock m_clock;

    std::unique_ptr<RepositoryRefs> m_refs;
    std::unique_ptr<GitUndoManager> m_gitUndoManager;
    std::unique_ptr<WorkingCopyViewModel> m_workingCopyVM;
    std::unique_ptr<HistoryViewModel> m_historyVM;
    std::unique_ptr<AutoFetchScheduler> m_autoFetcher;
    std::map<SessionModel, Attached> m_attached;

    std::optional<SidebarItem> m_selectedItem;
    std::map<QString, std::unique_ptr<HistoryViewModel>> m_filteredHistoryVMs;
    QStringList m_filteredHistoryOrder;

    qint64 m_refreshGeneration = 0;
    qint64 m_refreshPasses = 0;
    std::map<RefreshedTab, TabRefresh> m_tabRefreshes;
    bool m_isRefreshing = false;
    bool m_needsAnotherRefresh = false;
    SharedTask m_refreshRun;

    std::unique_ptr<ChangeWatcher> m_fileWatcher;
    bool m_isActive = false;
};

}  // namespace pallix
