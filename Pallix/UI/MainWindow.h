#pragma once

#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QSettings;
class QTabWidget;

namespace pallix {
class CloneQueue;
class Defaults;
class GitRunner;
class RefActionsViewModel;
class RepositoryManager;
}

namespace pallix::ui {

class RepositoriesScreen;
class RepositoryView;
class RepositoryWorkspace;

// The application's window: a tab per open repository and the Repositories
// tab, the toolbar acting on the repository in front, and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `settings` keeps the geometry and the open tabs between runs; none
    // keeps nothing (a screenshot, a test). The Repositories tab shows the
    // bookmarks file pallix-cli uses, in the user's data folder.
    MainWindow(std::shared_ptr<GitRunner> runner, Defaults* defaults, QSettings* settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens each folder in a tab and loads it; a folder that fails shows its
    // sentence in the status bar. Ends when every tab has loaded.
    QCoro::Task<void> openRepositories(QStringList paths);
    QCoro::Task<bool> openRepository(QString path);
    // Ends once no tab runs git: everything shown has loaded.
    QCoro::Task<void> untilSettled();
    // The folders open in the last run, or none.
    QStringList rememberedRepositories() const;
    void restoreGeometryFromSettings();

    QList<RepositoryView*> repositoryViews() const;
    RepositoryView* currentRepositoryView() const;
    void showRepositoriesTab();
    void showRepositoryTab(int index);

    RepositoriesScreen* repositoriesScreen() const { return m_repositoriesScreen; }
    RepositoryManager& repositoryManager() const { return *m_manager; }
    CloneQueue& cloneQueue() const { return *m_cloneQueue; }

    QAction* fetchAction() const { return m_fetch; }
    QAction* pullAction() const { return m_pull; }
    QAction* pushAction() const { return m_push; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QLabel* branchLabel() const { return m_branch; }
    QProgressBar* busyIndicator() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct OpenRepository {
        RepositoryView* view = nullptr;
        std::unique_ptr<RepositoryWorkspace> workspace;
    };

    void makeActions();
    void makeStatusBar();
    void chooseFolder();
    // The sidebar's ref actions, on the tab's repository, reloading the
    // workspace after each.
    static RefActionsViewModel* makeRefActions(RepositoryWorkspace& workspace);
    void closeTab(int index);
    RepositoryWorkspace* currentWorkspace() const;
    void followCurrentTab();
    void showWorkspaceState();
    void createBranch();
    void saveState() const;

    std::shared_ptr<GitRunner> m_runner;
    Defaults* m_defaults = nullptr;
    QSettings* m_settings = nullptr;
    // The queue reports to the manager: it goes first.
    std::unique_ptr<RepositoryManager> m_manager;
    std::unique_ptr<CloneQueue> m_cloneQueue;
    RepositoriesScreen* m_repositoriesScreen = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::vector<OpenRepository> m_open;
    QList<QMetaObject::Connection> m_followed;

    QAction* m_fetch = nullptr;
    QAction* m_pull = nullptr;
    QAction* m_push = nullptr;
    QAction* m_branchAction = nullptr;
    QAction* m_stash = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QLabel* m_branch = nullptr;
    QLabel* m_progress = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_autoFetch = nullptr;
    // Keeps "Fetched remotes 3 min ago" current.
    QTimer* m_autoFetchTick = nullptr;
};

}  // namespace pallix::ui
