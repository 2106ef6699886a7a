/*
 * Builds one repository tab's workspace around an opened repository and its session, and sends
 * every toolbar and banner command down one path. Each command is a lambda handed to run, which
 * clears the old error, counts itself in m_running, keeps any failure's sentence, clears the
 * progress text and then awaits reload. reload refreshes the repository state and the session, and
 * waits for the session to settle before taking its count back. The busy flag combines that
 * counter with the loading flags of the session's models; updateBusy announces it at most once per
 * event-loop turn. Every coroutine holds a QPointer to the workspace and a copy of the repository
 * pointer, and checks the QPointer after each await, since the tab may close while git runs.
 */
#include "UI/RepositoryWorkspace.h"

#include "Core/Error.h"
#include "Repositories/RepositorySession.h"
#include "Repository/GitRepository.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"
#include "Structure/RepositoryWatcher.h"
#include "Workspace/GitRepositoryHistorySource.h"
#include "Workspace/HistoryViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"
#include "UI/Detached.h"

#include <QPointer>
#include <QTimer>

namespace pallix::ui {

// If GitRepository::open throws, the exception leaves this task and no workspace is made; the
// constructor is private, so this is the only way to create one.
QCoro::Task<std::unique_ptr<RepositoryWorkspace>> RepositoryWorkspace::open(QString path,
                                                                            std::shared_ptr<GitRunner> runner,
                                                                            Defaults* defaults)
{
    // The toolbar shows the current branch's ahead/behind counts.
    std::shared_ptr<GitRepository> repository =
        co_await GitRepository::open(path, runner, GitNaming(), UpstreamCounting::on);
    // Plain new rather than make_unique, because make_unique cannot reach the private constructor.
    co_return std::unique_ptr<RepositoryWorkspace>(
        new RepositoryWorkspace(std::move(repository), std::move(runner), defaults));
}

// m_session is built from m_repository, so m_repository must stay declared before m_session in the
// header, or the session would receive an empty pointer.
RepositoryWorkspace::RepositoryWorkspace(std::shared_ptr<GitRepository> repository, std::shared_ptr<GitRunner> runner,
                                         Defaults* defaults)
    : m_repository(std::move(repository)),
      // The window owns the settings store and outlives every tab.
      m_session(std::make_unique<RepositorySession>(m_repository, std::shared_ptr<Defaults>(defaults, [](Defaults*) {}),
                                                    RepositoryWatcher::factory(std::move(runner)))),
      m_historySource(std::make_shared<GitRepositoryHistorySource>(*m_repository))
{
    // This must follow the member initialisers: workingCopy() reads through m_session.
    workingCopy().setDefaults(defaults);
    // A change made from the history reloads the whole tab, as one made on
    // the Changes screen does.
    const QPointer<RepositoryWorkspace> self(this);
    // The callback captures a QPointer rather than this; if it runs after the workspace is
    // destroyed, the pointer reads null and no reload starts.
    history().onRepositoryChanged = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->reload();
    };
    connect(m_repository.get(), &GitRepository::currentBranchChanged, this, &RepositoryWorkspace::headChanged);
    connect(m_repository.get(), &GitRepository::repositoryStateChanged, this, &RepositoryWorkspace::headChanged);
    // Every flag that isBusy reads has its change signal connected to updateBusy here; a new flag
    // added to isBusy needs its signal connected too, or its changes are never announced.
    connect(&workingCopy(), &WorkingCopyViewModel::isCommittingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(&workingCopy(), &WorkingCopyViewModel::isDiffLoadingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(&refs(), &RepositoryRefs::isRefreshingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(&history(), &HistoryViewModel::isLoadingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(&history(), &HistoryViewModel::isPerformingActionChanged, this, &RepositoryWorkspace::updateBusy);
    connect(&history(), &HistoryViewModel::isLoadingDiffChanged, this, &RepositoryWorkspace::updateBusy);
}

// Defined here rather than in the header so that unique_ptr<RepositorySession> is destroyed where
// RepositorySession is a complete type.
RepositoryWorkspace::~RepositoryWorkspace() = default;

// The model accessors forward to m_session and keep no copy of their own.
WorkingCopyViewModel& RepositoryWorkspace::workingCopy() const
{
    return m_session->workingCopyVM();
}

HistoryViewModel& RepositoryWorkspace::history() const
{
    return m_session->historyVM();
}

RepositoryRefs& RepositoryWorkspace::refs() const
{
    return m_session->refs();
}

GitUndoManager& RepositoryWorkspace::undoManager() const
{
    return m_session->gitUndoManager();
}

AutoFetchScheduler& RepositoryWorkspace::autoFetcher() const
{
    return m_session->autoFetcher();
}

void RepositoryWorkspace::setActive(bool active)
{
    // A repeated call with the same state does nothing, so activation is never started twice in a
    // row.
    if (active == m_session->isActive())
        return;
    // Activation returns a task that is handed to detach rather than awaited, so this call returns
    // without waiting; deactivation is a plain call.
    if (active)
        detach(m_session->activate());
    else
        m_session->deactivate();
}

QString RepositoryWorkspace::path() const
{
    return m_repository->path();
}

QString RepositoryWorkspace::displayName() const
{
    return m_repository->displayName();
}

std::optional<QString> RepositoryWorkspace::currentBranchName() const
{
    const std::optional<BranchInfo>& branch = m_repository->currentBranch();
    // A name comes back only for a local branch; no current branch, or a branch record that is not
    // local, gives nullopt.
    if (!branch || !branch->isLocal)
        return std::nullopt;
    return branch->name;
}

RepositoryState RepositoryWorkspace::repositoryState() const
{
    return m_repository->repositoryState();
}

bool RepositoryWorkspace::isBusy() const
{
    // m_running counts commands and reloads in flight. For a fetch, run raises it to 1 and drops
    // it to 0 once the command ends; reload then raises it to 1 again and drops it to 0 after the
    // session settles.
    return m_running > 0 || workingCopy().isCommitting() || workingCopy().isDiffLoading() || refs().isRefreshing()
           || history().isLoading() || history().isPerformingAction() || history().isLoadingDiff();
}

void RepositoryWorkspace::updateBusy()
{
    // Announced once per turn of the event loop, with the state it settled
    // on: a read that ends and the one it starts are one busy stretch, and a
    // signal awaited through QCoro (a queued connection) must not arrive twice
    // before the first is handled, or the second resumes a finished wait.
    if (m_busyUpdatePending)
        return;
    m_busyUpdatePending = true;
    // With this as the timer's context, the call is dropped if the workspace is destroyed first.
    // Comparing against m_wasBusy means a flip from false to true and back within one turn emits
    // nothing.
    QTimer::singleShot(0, this, [this] {
        m_busyUpdatePending = false;
        const bool busy = isBusy();
        if (busy == m_wasBusy)
            return;
        m_wasBusy = busy;
        Q_EMIT isBusyChanged();
    });
}

void RepositoryWorkspace::setRunning(int delta)
{
    // Callers pair each +1 with a -1; an unpaired call leaves the tab busy for good.
    m_running += delta;
    updateBusy();
}

void RepositoryWorkspace::setProgressText(const QString& text)
{
    // The signal is emitted only for a real change, so repeated progress lines with the same text
    // cause no redraw.
    if (m_progressText == text)
        return;
    m_progressText = text;
    Q_EMIT progressTextChanged();
}

void RepositoryWorkspace::dismissError()
{
    // With no message showing, no signal is emitted.
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    Q_EMIT errorMessageChanged();
}

QCoro::Task<void> RepositoryWorkspace::reload()
{
    const QPointer<RepositoryWorkspace> self(this);
    // A local copy keeps the repository alive for the whole coroutine, even if the workspace is
    // destroyed while a step is awaited.
    const std::shared_ptr<GitRepository> repository = m_repository;
    setRunning(1);
    try {
        co_await repository->refreshState();
    } catch (const std::exception& error) {
        if (self) {
            // A failed state refresh replaces any earlier message, but the session refresh below
            // still runs.
            m_errorMessage = Error::describe(error);
            Q_EMIT errorMessageChanged();
        }
    }
    // If the workspace is gone, no member is touched, so its count is never taken back; that is
    // harmless, because the workspace no longer exists.
    if (!self)
        co_return;
    RepositorySession* session = m_session.get();
    co_await session->refresh();
    if (!self)
        co_return;
    // The count drops only once settled() completes, so the tab stays busy until the session's own
    // follow-up work has finished.
    co_await session->settled();
    if (self)
        setRunning(-1);
}

QCoro::Task<void> RepositoryWorkspace::run(Command command)
{
    const QPointer<RepositoryWorkspace> self(this);
    const std::shared_ptr<GitRepository> repository = m_repository;
    // Clears the previous failure first, so an old message is never shown beside a new command's
    // outcome.
    dismissError();
    setRunning(1);
    std::optional<QString> failure;
    try {
        co_await command(*repository);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    // A destroyed workspace skips the counter, the error and the reload.
    if (!self)
        co_return;
    setRunning(-1);
    setProgressText(QString());
    // The failure is stored after the count and the progress text are reset. Reload still runs
    // after a failure, so the tab shows what the failed command left behind.
    if (failure) {
        m_errorMessage = failure;
        Q_EMIT errorMessageChanged();
    }
    co_await reload();
}

QCoro::Task<void> RepositoryWorkspace::fetch()
{
    const QPointer<RepositoryWorkspace> self(this);
    // The progress callback captures the QPointer too, because git may report after the tab is
    // closed.
    auto command = [self](GitRepository& repository) -> QCoro::Task<void> {
        const auto progress = [self](const QString& text) {
            if (self)
                self->setProgressText(text);
        };
        co_await repository.remote().fetch(std::nullopt, progress);
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::pull()
{
    const QPointer<RepositoryWorkspace> self(this);
    auto command = [self](GitRepository& repository) -> QCoro::Task<void> {
        const auto progress = [self](const QString& text) {
            if (self)
                self->setProgressText(text);
        };
        const PullStrategy strategy = co_await repository.remote().defaultPullStrategy();
        co_await repository.remote().pull(std::nullopt, strategy, progress);
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::push()
{
    const QPointer<RepositoryWorkspace> self(this);
    // Upstream presence is read when push is called, not when the command runs; its negation is
    // passed as the third argument.
    const bool hasUpstream = m_repository->currentBranch() && m_repository->currentBranch()->upstream;
    auto command = [self, hasUpstream](GitRepository& repository) -> QCoro::Task<void> {
        const auto progress = [self](const QString& text) {
            if (self)
                self->setProgressText(text);
        };
        co_await repository.remote().push(std::nullopt, false, !hasUpstream, progress);
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::createBranch(QString name)
{
    // The name is captured by value, so the command owns its own copy of the string.
    auto command = [name](GitRepository& repository) -> QCoro::Task<void> {
        co_await repository.branch().createBranch(name, std::nullopt, true, false);
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::stashChanges()
{
    auto command = [](GitRepository& repository) -> QCoro::Task<void> {
        co_await repository.stash().stashCreate(QString(), true, {});
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::undo()
{
    GitUndoManager* manager = &undoManager();
    // The command ignores the repository it is given and works through the undo manager, yet still
    // gets run's error banner and reload.
    auto command = [manager](GitRepository&) -> QCoro::Task<void> { co_await manager->undo(); };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::redo()
{
    GitUndoManager* manager = &undoManager();
    auto command = [manager](GitRepository&) -> QCoro::Task<void> { co_await manager->redo(); };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::continueOperation()
{
    // Continue and abort both go through run, so a failure shows in the error banner and the state
    // is read again afterwards.
    auto command = [](GitRepository& repository) -> QCoro::Task<void> {
        co_await repository.merge().continueOperation();
    };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::abortOperation()
{
    auto command = [](GitRepository& repository) -> QCoro::Task<void> {
        co_await repository.merge().abortOperation();
    };
    co_await run(command);
}

}  // namespace pallix::ui
