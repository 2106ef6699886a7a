#include "UI/RepositoryWorkspace.h"

#include "Core/Error.h"
#include "Repository/GitRepository.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"
#include "Workspace/GitRepositoryHistorySource.h"
#include "Workspace/HistoryViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QPointer>
#include <QTimer>

namespace pallix::ui {

namespace {

QString failureText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const Error*>(&error))
        return known->description();
    return QString::fromUtf8(error.what());
}

}  // namespace

QCoro::Task<std::unique_ptr<RepositoryWorkspace>> RepositoryWorkspace::open(QString path,
                                                                            std::shared_ptr<GitRunner> runner,
                                                                            Defaults* defaults)
{
    std::shared_ptr<GitRepository> repository = co_await GitRepository::open(path, std::move(runner));
    co_return std::unique_ptr<RepositoryWorkspace>(new RepositoryWorkspace(std::move(repository), defaults));
}

RepositoryWorkspace::RepositoryWorkspace(std::shared_ptr<GitRepository> repository, Defaults* defaults)
    : m_repository(std::move(repository)), m_undoManager(std::make_unique<GitUndoManager>()),
      m_refs(std::make_unique<RepositoryRefs>(std::make_shared<GitRepositoryRefsSource>(*m_repository), true)),
      m_workingCopy(std::make_unique<WorkingCopyViewModel>(m_repository, m_undoManager.get())),
      m_historySource(std::make_shared<GitRepositoryHistorySource>(*m_repository)),
      m_history(std::make_unique<HistoryViewModel>(m_historySource, m_refs.get()))
{
    m_undoManager->follow(*m_repository);
    m_workingCopy->setDefaults(defaults);
    // Every change reloads the whole tab: a commit moves the branch the
    // toolbar shows, a stage changes the count the sidebar shows.
    const QPointer<RepositoryWorkspace> self(this);
    m_workingCopy->onRepositoryChanged = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->reload();
    };
    m_history->onRepositoryChanged = m_workingCopy->onRepositoryChanged;
    connect(m_repository.get(), &GitRepository::currentBranchChanged, this, &RepositoryWorkspace::headChanged);
    connect(m_repository.get(), &GitRepository::repositoryStateChanged, this, &RepositoryWorkspace::headChanged);
    connect(m_workingCopy.get(), &WorkingCopyViewModel::isCommittingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(m_workingCopy.get(), &WorkingCopyViewModel::isDiffLoadingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(m_refs.get(), &RepositoryRefs::isRefreshingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(m_history.get(), &HistoryViewModel::isLoadingChanged, this, &RepositoryWorkspace::updateBusy);
    connect(m_history.get(), &HistoryViewModel::isPerformingActionChanged, this, &RepositoryWorkspace::updateBusy);
    connect(m_history.get(), &HistoryViewModel::isLoadingDiffChanged, this, &RepositoryWorkspace::updateBusy);
}

RepositoryWorkspace::~RepositoryWorkspace()
{
    // The models hold the repository by reference through the refs source:
    // they go first.
    m_history.reset();
    m_historySource.reset();
    m_workingCopy.reset();
    m_refs.reset();
    m_undoManager.reset();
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
    return m_running > 0 || m_workingCopy->isCommitting() || m_workingCopy->isDiffLoading()
           || m_refs->isRefreshing() || m_history->isLoading() || m_history->isPerformingAction()
           || m_history->isLoadingDiff();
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
    m_running += delta;
    updateBusy();
}

void RepositoryWorkspace::setProgressText(const QString& text)
{
    if (m_progressText == text)
        return;
    m_progressText = text;
    Q_EMIT progressTextChanged();
}

void RepositoryWorkspace::dismissError()
{
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    Q_EMIT errorMessageChanged();
}

QCoro::Task<void> RepositoryWorkspace::reload()
{
    const QPointer<RepositoryWorkspace> self(this);
    const std::shared_ptr<GitRepository> repository = m_repository;
    setRunning(1);
    try {
        co_await repository->refreshState();
    } catch (const std::exception& error) {
        if (self) {
            m_errorMessage = failureText(error);
            Q_EMIT errorMessageChanged();
        }
    }
    if (!self)
        co_return;
    QCoro::Task<void> refs = m_refs->refresh();
    QCoro::Task<void> workingCopy = m_workingCopy->refresh();
    co_await std::move(refs);
    co_await std::move(workingCopy);
    if (!self)
        co_return;
    // The history shown reads itself again; a hidden one when next shown.
    m_history->markStale();
    setRunning(-1);
}

QCoro::Task<void> RepositoryWorkspace::run(Command command)
{
    const QPointer<RepositoryWorkspace> self(this);
    const std::shared_ptr<GitRepository> repository = m_repository;
    dismissError();
    setRunning(1);
    std::optional<QString> failure;
    try {
        co_await command(*repository);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    setRunning(-1);
    setProgressText(QString());
    if (failure) {
        m_errorMessage = failure;
        Q_EMIT errorMessageChanged();
    }
    co_await reload();
}

QCoro::Task<void> RepositoryWorkspace::fetch()
{
    const QPointer<RepositoryWorkspace> self(this);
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
    GitUndoManager* manager = m_undoManager.get();
    auto command = [manager](GitRepository&) -> QCoro::Task<void> { co_await manager->undo(); };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::redo()
{
    GitUndoManager* manager = m_undoManager.get();
    auto command = [manager](GitRepository&) -> QCoro::Task<void> { co_await manager->redo(); };
    co_await run(command);
}

QCoro::Task<void> RepositoryWorkspace::continueOperation()
{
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
