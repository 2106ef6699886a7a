/*
 * Holds one tab per open repository beside a fixed Repositories tab; the toolbar, shortcuts and
 * status bar act on whichever repository tab is current. m_open pairs each RepositoryView with the
 * RepositoryWorkspace it shows. openRepository creates both, while closeTab and the destructor
 * delete the view before the workspace. followCurrentTab rewires the status signals to the tab on
 * screen, and showWorkspaceState redraws actions and status from it. Window geometry and open
 * paths go to QSettings on close and are read back through rememberedRepositories and
 * restoreGeometryFromSettings.
 */
#include "UI/MainWindow.h"

#include "Core/Error.h"
#include "Repositories/CloneQueue.h"
#include "Repositories/RepositoryManager.h"
#include "Repositories/RepositorySession.h"
#include "Services/AutoFetchScheduler.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"
#include "UI/ChangesScreen.h"
#include "UI/Detached.h"
#include "UI/RepositoriesScreen.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"
#include "UI/ThemeIcon.h"
#include "Workspace/RefActionsViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString openTabsKey = QStringLiteral("window/openRepositories");

// "Pull", or "Pull ↓3" while the upstream has commits to bring in.
QString countedTitle(const QString& title, const QString& arrow, int count)
{
    // Zero or less gives the bare title; otherwise the arrow and the count are joined with no
    // space between them.
    return count > 0 ? QStringLiteral("%1 %2%3").arg(title, arrow).arg(count) : title;
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<GitRunner> runner, Defaults* defaults, QSettings* settings, QWidget* parent)
    : QMainWindow(parent), m_runner(std::move(runner)), m_defaults(defaults), m_settings(settings),
      m_manager(std::make_unique<RepositoryManager>(m_runner, PlistStore())),
      m_cloneQueue(std::make_unique<CloneQueue>(*m_manager))
{
    setWindowTitle(QStringLiteral("Pallix"));
    setWindowIcon(ThemeIcon::get(QStringLiteral("git"), QStringLiteral("P")));
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setMovable(true);
    m_tabs->setTabsClosable(true);
    m_repositoriesScreen = new RepositoriesScreen(*m_manager, *m_cloneQueue);
    // A request from the Repositories list opens that path as a tab, or switches to it if it is
    // already open.
    connect(m_repositoriesScreen, &RepositoriesScreen::openRequested, this,
            [this](const QString& path) { detach(openRepositories({path})); });
    m_tabs->addTab(m_repositoriesScreen, ThemeIcon::get(QStringLiteral("folder"), QStyle::SP_DirIcon),
                   QStringLiteral("Repositories"));
    // The Repositories tab stays.
    m_tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::followCurrentTab);
    setCentralWidget(m_tabs);
    makeActions();
    makeStatusBar();
    resize(1280, 800);
    // Runs once with only the Repositories tab, leaving the repository actions disabled and the
    // status empty.
    followCurrentTab();
}

MainWindow::~MainWindow()
{
    // The views show the workspaces' models: they go first.
    for (OpenRepository& open : m_open)
        delete open.view;
    // Clearing drops the workspaces only after every view that showed them is gone.
    m_open.clear();
    // It shows the manager and the queue, which go before the window's children.
    delete m_repositoriesScreen;
}

void MainWindow::makeActions()
{
    QToolBar* toolbar = addToolBar(QStringLiteral("Repository"));
    toolbar->setObjectName(QStringLiteral("repositoryToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(18, 18));

    const auto add = [this, toolbar](const QString& icon, const QString& symbol, const QString& title,
                                     const QString& toolTip) {
        auto* action = new QAction(ThemeIcon::get(icon, symbol), title, this);
        action->setToolTip(toolTip);
        toolbar->addAction(action);
        // Adding each action to the window as well keeps its shortcut working wherever focus is in
        // the window.
        addAction(action);
        return action;
    };
    m_fetch = add(QStringLiteral("view-refresh"), QStringLiteral("⟳"), QStringLiteral("Fetch"),
                  QStringLiteral("Fetch from every remote"));
    m_fetch->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_pull = add(QStringLiteral("go-down"), QStringLiteral("↓"), QStringLiteral("Pull"),
                 QStringLiteral("Pull the current branch from its upstream"));
    m_push = add(QStringLiteral("go-up"), QStringLiteral("↑"), QStringLiteral("Push"),
                 QStringLiteral("Push the current branch"));
    toolbar->addSeparator();
    m_branchAction = add(QStringLiteral("vcs-branch"), QStringLiteral("⎇"), QStringLiteral("Branch"),
                         QStringLiteral("Create a branch here and switch to it"));
    m_stash = add(QStringLiteral("document-save-as"), QStringLiteral("⊟"), QStringLiteral("Stash"),
                  QStringLiteral("Stash every change, untracked files too"));
    toolbar->addSeparator();
    m_undo = add(QStringLiteral("edit-undo"), QStringLiteral("↶"), QStringLiteral("Undo"), QStringLiteral("Undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = add(QStringLiteral("edit-redo"), QStringLiteral("↷"), QStringLiteral("Redo"), QStringLiteral("Redo"));
    m_redo->setShortcut(QKeySequence::Redo);

    const auto onWorkspace = [this](QAction* action, QCoro::Task<void> (RepositoryWorkspace::*command)()) {
        // The workspace is looked up when the action fires, so one action serves whichever
        // repository tab is current; on the Repositories tab it does nothing.
        connect(action, &QAction::triggered, this, [this, command] {
            if (RepositoryWorkspace* workspace = currentWorkspace())
                detach((workspace->*command)());
        });
    };
    onWorkspace(m_fetch, &RepositoryWorkspace::fetch);
    onWorkspace(m_pull, &RepositoryWorkspace::pull);
    onWorkspace(m_push, &RepositoryWorkspace::push);
    onWorkspace(m_stash, &RepositoryWorkspace::stashChanges);
    onWorkspace(m_undo, &RepositoryWorkspace::undo);
    onWorkspace(m_redo, &RepositoryWorkspace::redo);
    connect(m_branchAction, &QAction::triggered, this, &MainWindow::createBranch);

    auto* quit = new QAction(QStringLiteral("Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // Quit and Open sit on no toolbar; adding them to the window is what makes their shortcuts
    // active.
    addAction(quit);
    auto* open = new QAction(QStringLiteral("Open Local Repository…"), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &MainWindow::chooseFolder);
    addAction(open);
}

void MainWindow::makeStatusBar()
{
    m_branch = new QLabel(this);
    m_branch->setObjectName(QStringLiteral("branchLabel"));
    m_progress = new QLabel(this);
    m_busy = new QProgressBar(this);
    // A 0..0 range turns the bar into an indeterminate busy indicator.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(120);
    m_busy->setMaximumHeight(12);
    m_busy->setTextVisible(false);
    m_busy->setAccessibleName(QStringLiteral("Git is running"));
    m_busy->hide();
    m_autoFetch = new QLabel(this);
    m_autoFetch->setObjectName(QStringLiteral("autoFetchLabel"));
    m_autoFetch->setEnabled(false);  // the quieter, secondary text colour
    m_autoFetchTick = new QTimer(this);
    m_autoFetchTick->setInterval(std::chrono::seconds(30));
    // Redraws the status every 30 seconds even when no signal arrives, so the auto-fetch text
    // refreshes on its own.
    connect(m_autoFetchTick, &QTimer::timeout, this, [this] { showWorkspaceState(); });
    m_autoFetchTick->start();
    statusBar()->addWidget(m_branch);
    statusBar()->addWidget(m_progress, 1);
    statusBar()->addPermanentWidget(m_autoFetch);
    statusBar()->addPermanentWidget(m_busy);
}

void MainWindow::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Local Repository"));
    // A cancelled dialog returns an empty string and opens nothing.
    if (!folder.isEmpty())
        detach(openRepositories({folder}));
}

QCoro::Task<void> MainWindow::openRepositories(QStringList paths)
{
    const QPointer<MainWindow> self(this);
    for (const QString& path : paths) {
        // Paths open one after another; if the window closes meanwhile, the remaining ones are
        // skipped.
        if (!self)
            co_return;
        co_await openRepository(path);
    }
}

QCoro::Task<bool> MainWindow::openRepository(QString path)
{
    const QPointer<MainWindow> self(this);
    // Made absolute so that it can be compared with the paths of the workspaces already open.
    const QString folder = QDir(path).absolutePath();
    for (RepositoryView* open : repositoryViews()) {
        if (open->workspace().path() == folder) {
            m_tabs->setCurrentWidget(open);
            co_return true;
        }
    }
    std::unique_ptr<RepositoryWorkspace> workspace;
    try {
        workspace = co_await RepositoryWorkspace::open(folder, m_runner, m_defaults);
    } catch (const Error& error) {
        // A folder that fails to open puts its error in the status bar, if the window still
        // exists, and returns false.
        if (self)
            statusBar()->showMessage(error.description());
        co_return false;
    }
    if (!self)
        co_return false;
    RepositoryWorkspace* opened = workspace.get();
    auto* view = new RepositoryView(*opened);
    view->setRefActions(makeRefActions(*opened));
    // Entered in m_open before the tab exists, so closeTab can always find the view's entry.
    m_open.push_back(OpenRepository{view, std::move(workspace)});
    const int index = m_tabs->addTab(view, opened->displayName());
    m_tabs->setTabToolTip(index, QDir::toNativeSeparators(opened->path()));
    // Selecting the tab fires currentChanged, which makes this workspace the active, followed one.
    m_tabs->setCurrentIndex(index);
    // Closing the tab during the reload deletes the workspace; the guard tells that apart from a
    // finished reload.
    const QPointer<RepositoryWorkspace> guard(opened);
    co_await opened->reload();
    if (!self || !guard)
        co_return false;
    view->changesScreen()->focusSubject();
    // Follows the tab again now that the reload is done, so the title and status show the loaded
    // repository.
    followCurrentTab();
    co_return true;
}

RefActionsViewModel* MainWindow::makeRefActions(RepositoryWorkspace& workspace)
{
    // The tab's undo manager follows the session's repository: its write
    // path records the checkouts and deletions the model runs.
    auto* model = new RefActionsViewModel(workspace.session().sharedRepository(), workspace.refs());
    // Any ref action can move HEAD or change the files: the whole tab reloads.
    const QPointer<RepositoryWorkspace> guard(&workspace);
    // Holds only a QPointer, so a ref action that finishes after its tab closed reloads nothing.
    model->onRepositoryChanged = [guard]() -> QCoro::Task<void> {
        if (guard)
            co_await guard->reload();
    };
    return model;
}

QCoro::Task<void> MainWindow::untilSettled()
{
    const QPointer<MainWindow> self(this);
    // Repeats until one whole pass finds no busy workspace; after waiting on one, the scan starts
    // over, since another may have become busy meanwhile. With no repository tabs it returns at
    // once.
    for (bool settled = false; !settled;) {
        settled = true;
        for (RepositoryView* view : repositoryViews()) {
            RepositoryWorkspace& workspace = view->workspace();
            if (!workspace.isBusy())
                continue;
            settled = false;
            // Waits for the next change of that workspace's busy state; the following pass checks
            // whether it is now idle.
            co_await qCoro(&workspace, &RepositoryWorkspace::isBusyChanged);
            break;
        }
        if (!self)
            co_return;
    }
}

QStringList MainWindow::rememberedRepositories() const
{
    return m_settings ? m_settings->value(openTabsKey).toStringList() : QStringList();
}

void MainWindow::restoreGeometryFromSettings()
{
    if (m_settings)
        restoreGeometry(m_settings->value(geometryKey).toByteArray());
}

void MainWindow::saveState() const
{
    if (!m_settings)
        return;
    m_settings->setValue(geometryKey, saveGeometry());
    QStringList paths;
    // Paths are saved in the tab bar's current order, which the user can change by moving tabs.
    for (const RepositoryView* view : repositoryViews())
        paths.append(view->workspace().path());
    m_settings->setValue(openTabsKey, paths);
    // sync writes the values to storage now rather than later.
    m_settings->sync();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveState();
    event->accept();
}

QList<RepositoryView*> MainWindow::repositoryViews() const
{
    QList<RepositoryView*> views;
    for (int index = 0; index < m_tabs->count(); ++index) {
        // The Repositories tab is no RepositoryView and is skipped, so index 0 in this list is the
        // first repository tab.
        if (auto* view = qobject_cast<RepositoryView*>(m_tabs->widget(index)))
            views.append(view);
    }
    return views;
}

RepositoryView* MainWindow::currentRepositoryView() const
{
    return qobject_cast<RepositoryView*>(m_tabs->currentWidget());
}

RepositoryWorkspace* MainWindow::currentWorkspace() const
{
    RepositoryView* view = currentRepositoryView();
    return view ? &view->workspace() : nullptr;
}

void MainWindow::showRepositoriesTab()
{
    m_tabs->setCurrentIndex(0);
}

void MainWindow::showRepositoryTab(int index)
{
    const QList<RepositoryView*> views = repositoryViews();
    // The index counts repository tabs only, in their on-screen order; out-of-range values are
    // ignored.
    if (index >= 0 && index < views.size())
        m_tabs->setCurrentWidget(views[index]);
}

void MainWindow::closeTab(int index)
{
    auto* view = qobject_cast<RepositoryView*>(m_tabs->widget(index));
    // Only repository tabs close.
    if (!view)
        return;
    // removeTab may change the current tab, which rewires the followed signals before the view is
    // deleted.
    m_tabs->removeTab(index);
    const auto found = std::find_if(m_open.begin(), m_open.end(),
                                    [view](const OpenRepository& open) { return open.view == view; });
    // The view goes before its workspace, which the entry's unique_ptr destroys when the entry is
    // erased.
    delete view;
    if (found != m_open.end())
        m_open.erase(found);
}

void MainWindow::followCurrentTab()
{
    // Connections to the previous tab are dropped first, so signals from a tab in the background
    // never redraw the status.
    for (const QMetaObject::Connection& connection : std::as_const(m_followed))
        disconnect(connection);
    m_followed.clear();
    // Only the tab on screen watches its folder and fetches on the timer.
    RepositoryWorkspace* const current = currentWorkspace();
    // Every repository tab but the current one is made inactive.
    for (RepositoryView* view : repositoryViews())
        view->workspace().setActive(&view->workspace() == current);
    if (RepositoryWorkspace* workspace = current) {
        const auto show = [this] { showWorkspaceState(); };
        m_followed = {
            connect(workspace, &RepositoryWorkspace::isBusyChanged, this, show),
            connect(workspace, &RepositoryWorkspace::headChanged, this, show),
            connect(workspace, &RepositoryWorkspace::progressTextChanged, this, show),
            connect(&workspace->undoManager(), &GitUndoManager::stacksChanged, this, show),
            connect(&workspace->refs(), &RepositoryRefs::localBranchesChanged, this, show),
            connect(&workspace->workingCopy(), &WorkingCopyViewModel::hasLoadedStatusChanged, this, show),
            connect(&workspace->autoFetcher(), &AutoFetchScheduler::fetched, this, show),
        };
        // A view may have no ref actions model; then only the workspace's own signals are
        // followed.
        if (RefActionsViewModel* refActions = currentRepositoryView()->refActions())
            m_followed.append(connect(refActions, &RefActionsViewModel::activityChanged, this, show));
    }
    showWorkspaceState();
}

void MainWindow::showWorkspaceState()
{
    RepositoryWorkspace* workspace = currentWorkspace();
    // The repository's name shows once its files have loaded.
    const bool loaded = workspace && workspace->workingCopy().hasLoadedStatus();
    setWindowTitle(loaded ? QStringLiteral("%1 — Pallix").arg(workspace->displayName()) : QStringLiteral("Pallix"));
    // With no repository tab current, every repository action is disabled.
    for (QAction* action : {m_fetch, m_pull, m_push, m_branchAction, m_stash})
        action->setEnabled(workspace);
    if (!workspace) {
        m_undo->setEnabled(false);
        m_redo->setEnabled(false);
        m_branch->clear();
        m_progress->clear();
        m_autoFetch->clear();
        m_busy->hide();
        return;
    }
    const std::optional<BranchInfo> branch = workspace->refs().currentBranch();
    // The upstream counts show in the titles, behind on Pull and ahead on Push; with no current
    // branch both titles are bare.
    m_pull->setText(countedTitle(QStringLiteral("Pull"), QStringLiteral("↓"), branch ? branch->behind : 0));
    m_push->setText(countedTitle(QStringLiteral("Push"), QStringLiteral("↑"), branch ? branch->ahead : 0));
    const std::optional<QString> name = workspace->currentBranchName();
    // No branch name means HEAD is detached.
    m_branch->setText(name ? QStringLiteral("  ⎇ %1").arg(*name) : QStringLiteral("  HEAD detached"));

    const GitUndoManager& undo = workspace->undoManager();
    m_undo->setEnabled(undo.canUndo());
    // The tooltip names the step that undo or redo would act on.
    m_undo->setToolTip(undo.undoDescription() ? QStringLiteral("Undo %1").arg(*undo.undoDescription())
                                              : QStringLiteral("Nothing to undo"));
    m_redo->setEnabled(undo.canRedo());
    m_redo->setToolTip(undo.redoDescription() ? QStringLiteral("Redo %1").arg(*undo.redoDescription())
                                              : QStringLiteral("Nothing to redo"));
    // A sidebar action says what it runs until the reload after it takes over.
    const RefActionsViewModel* refActions = currentRepositoryView()->refActions();
    const bool refActionRuns = refActions && refActions->activity();
    m_progress->setText(refActionRuns ? refActions->activityText() : workspace->progressText());
    const AutoFetchScheduler& autoFetcher = workspace->autoFetcher();
    m_autoFetch->setText(autoFetcher.statusText().value_or(QString()));
    m_autoFetch->setToolTip(autoFetcher.lastFetchError() ? *autoFetcher.lastFetchError() : QString());
    // The busy bar shows while the workspace is busy or a ref action is under way.
    m_busy->setVisible(workspace->isBusy() || refActionRuns);
}

void MainWindow::createBranch()
{
    RepositoryWorkspace* workspace = currentWorkspace();
    if (!workspace)
        return;
    bool accepted = false;
    // The name is trimmed; a cancelled dialog or a blank name creates nothing.
    const QString name = QInputDialog::getText(this, QStringLiteral("New Branch"), QStringLiteral("Branch name:"),
                                               QLineEdit::Normal, QString(), &accepted)
                             .trimmed();
    if (accepted && !name.isEmpty())
        detach(workspace->createBranch(name));
}

}  // namespace pallix::ui
