/*
 * Builds undo and redo commands for each announced write and keeps them on two stacks. follow
 * connects to a repository's write path, whose undoableWriteFinished steps become actions through
 * action and record; replay takes the top action, runs its command under the write path's replay
 * guard so it records nothing new, and moves it to the opposite stack, or back on failure.
 * Commands reach the repository through ActionTarget, which throws repositoryClosed once a QObject
 * repository is destroyed.
 */
#include "Structure/GitUndoManager.h"

#include "Core/Logging.h"

namespace pallix {

namespace {

// The repository an action's commands act on. Commands may resume after the
// window closed its repository; one that still has work to do then checks
// that the repository is there.
class ActionTarget {
public:
    // Only a repository that is a QObject can be tracked through the QPointer; any other one is
    // taken as present.
    explicit ActionTarget(GitRepositoryProtocol& repository)
        : m_repository(&repository),
          m_object(dynamic_cast<QObject*>(&repository)),
          m_isObject(!m_object.isNull())
    {
    }

    GitRepositoryProtocol& repository() const
    {
        if (m_isObject && m_object.isNull())
            throw GitUndoManager::UndoError(GitUndoManager::UndoError::Kind::repositoryClosed);
        return *m_repository;
    }

private:
    GitRepositoryProtocol* m_repository;
    QPointer<QObject> m_object;
    bool m_isObject;
};

// True at the first entry changed in the index or work tree that is neither untracked nor ignored;
// a lone untracked file or an empty list gives false.
bool hasTrackedChanges(const QList<StatusEntry>& entries)
{
    for (const StatusEntry& entry : entries) {
        const bool untracked =
            entry.indexStatus == FileStatus::untracked || entry.workdirStatus == FileStatus::untracked;
        const bool ignored = entry.indexStatus == FileStatus::ignored || entry.workdirStatus == FileStatus::ignored;
        const bool changed =
            entry.indexStatus != FileStatus::unmodified || entry.workdirStatus != FileStatus::unmodified;
        if (changed && !untracked && !ignored)
            return true;
    }
    return false;
}

// Moves HEAD's branch to `sha`. A hard reset rewrites the work tree, so it
// is refused, before anything changes, while a tracked file has changes.
QCoro::Task<void> resetHead(ActionTarget target, QString sha, ResetMode mode)
{
    // The repository is looked up again after the status read, so one closed meanwhile throws
    // repositoryClosed before the reset.
    if (mode == ResetMode::hard) {
        const QList<StatusEntry> status = co_await target.repository().workingTree().status();
        if (hasTrackedChanges(status))
            throw GitUndoManager::UndoError(GitUndoManager::UndoError::Kind::dirtyWorkingTree);
    }
    co_await target.repository().history().resetToCommit(sha, mode);
}

}  // namespace

QString GitUndoManager::UndoError::description() const
{
    switch (m_kind) {
    case Kind::dirtyWorkingTree:
        return QStringLiteral("Commit or stash your uncommitted changes first; undoing this would overwrite them.");
    case Kind::repositoryClosed:
        return QStringLiteral("The repository was closed before this could be done.");
    }
    return {};
}

// The title starts as "Couldn't Undo" until an error sets it.
GitUndoManager::GitUndoManager(QObject* parent)
    : QObject(parent), m_errorTitle(QStringLiteral("Couldn't") + QStringLiteral(" Undo"))
{
}

std::optional<QString> GitUndoManager::undoDescription() const
{
    if (m_undoStack.isEmpty())
        return std::nullopt;
    return m_undoStack.last().description;
}

std::optional<QString> GitUndoManager::redoDescription() const
{
    if (m_redoStack.isEmpty())
        return std::nullopt;
    return m_redoStack.last().description;
}

// Disconnecting the previous repository and write path means only one repository's writes are
// recorded at a time.
void GitUndoManager::follow(GitRepository& repository)
{
    if (m_repository)
        disconnect(m_repository, nullptr, this, nullptr);
    if (m_writes)
        disconnect(m_writes.get(), nullptr, this, nullptr);
    m_repository = &repository;
    m_writes = repository.writes().shared_from_this();
    connect(m_writes.get(), &RepositoryWrites::undoableWriteFinished, this,
            [this, target = &repository](const UndoStep& step) {
                // Skips a write announced by a repository that is no longer the followed one.
                if (m_repository == target)
                    record(action(step, *target));
            });
    // The stacks' commands refer to the destroyed repository, so they are dropped together with
    // its write path.
    connect(&repository, &QObject::destroyed, this, [this] {
        m_writes.reset();
        clearStacks();
    });
}

void GitUndoManager::record(GitAction action)
{
    qCDebug(lcGitRepository, "GitUndoManager: recorded '%s'", qUtf8Printable(action.description));
    m_undoStack.append(std::move(action));
    // A new action makes the redo stack stale: after undoing a stage and staging again, nothing
    // can be redone.
    m_redoStack.clear();
    Q_EMIT stacksChanged();
    if (onActionRecorded)
        onActionRecorded(m_undoStack.last());
}

QCoro::Task<void> GitUndoManager::undo()
{
    return replay(Direction::undo);
}

QCoro::Task<void> GitUndoManager::redo()
{
    return replay(Direction::redo);
}

QCoro::Task<void> GitUndoManager::replay(Direction direction)
{
    const bool undoing = direction == Direction::undo;
    QList<GitAction>& from = undoing ? m_undoStack : m_redoStack;
    if (from.isEmpty())
        co_return;
    // The manager may be destroyed while the command is awaited; self tells the code after the
    // await whether members may still be touched.
    const QPointer<GitUndoManager> self(this);
    // Taking the action off before it runs makes a second undo during it reach the next action,
    // not this one.
    GitAction action = from.takeLast();
    Q_EMIT stacksChanged();
    const char* verb = undoing ? "undoing" : "redoing";
    qCInfo(lcGitRepository, "GitUndoManager: %s '%s'", verb, qUtf8Printable(action.description));

    // The writes of this command are the action itself, not new actions.
    std::optional<RepositoryWrites::Replay> replaying;
    // The guard lives until the coroutine ends, covering every write the command makes.
    if (m_writes)
        replaying.emplace(m_writes->replaying());
    try {
        co_await (undoing ? action.undoCommand : action.redoCommand)();
    } catch (const std::exception& error) {
        // With the manager gone, the error is passed on without touching its stacks.
        if (!self)
            throw;
        qCCritical(lcGitRepository, "GitUndoManager: %s failed for '%s': %s", undoing ? "undo" : "redo",
                   qUtf8Printable(action.description), qUtf8Printable(Error::describe(error)));
        (undoing ? m_undoStack : m_redoStack).append(std::move(action));
        Q_EMIT stacksChanged();
        // The redo flag is set when redoing, giving the title "Couldn't Redo".
        reportError(error, !undoing);
        throw;
    }
    // On success the action moves to the opposite stack: undone actions become redoable and the
    // reverse.
    if (!self)
        co_return;
    (undoing ? m_redoStack : m_undoStack).append(std::move(action));
    Q_EMIT stacksChanged();
}

void GitUndoManager::reportError(const std::exception& error, bool redo)
{
    m_errorTitle = QStringLiteral("Couldn't") + (redo ? QStringLiteral(" Redo") : QStringLiteral(" Undo"));
    m_errorMessage = Error::describe(error);
    Q_EMIT errorChanged();
}

void GitUndoManager::dismissError()
{
    // Nothing to dismiss emits no signal.
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    Q_EMIT errorChanged();
}

void GitUndoManager::clearStacks()
{
    // Already empty stacks emit no signal.
    if (m_undoStack.isEmpty() && m_redoStack.isEmpty())
        return;
    m_undoStack.clear();
    m_redoStack.clear();
    Q_EMIT stacksChanged();
}

GitUndoManager::GitAction GitUndoManager::checkoutAction(const QString& targetBranch, const QString& previousBranch,
                                                         GitRepositoryProtocol& repository)
{
    const ActionTarget target(repository);
    GitAction action;
    action.description = UndoStep::checkout(targetBranch, previousBranch).description;
    // Undo returns to the branch that was checked out before; redo checks out the target again.
    action.undoCommand = [target, previousBranch] { return target.repository().branch().checkout(previousBranch); };
    action.redoCommand = [target, targetBranch] { return target.repository().branch().checkout(targetBranch); };
    return action;
}

GitUndoManager::GitAction GitUndoManager::deleteBranchAction(const QString& branchName, const QString& sha,
                                                             GitRepositoryProtocol& repository)
{
    const ActionTarget target(repository);
    GitAction action;
    action.description = UndoStep::deleteBranch(branchName, sha).description;
    // Undo recreates the deleted branch at the commit it pointed to when deleted.
    action.undoCommand = [target, branchName, sha] {
        return target.repository().branch().createBranch(branchName, sha, false, false);
    };
    // The branch was merged or deleted knowingly the first time: force.
    action.redoCommand = [target, branchName] { return target.repository().branch().deleteBranch(branchName, true); };
    return action;
}

GitUndoManager::GitAction GitUndoManager::stageAction(const QStringList& paths, GitRepositoryProtocol& repository)
{
    const ActionTarget target(repository);
    GitAction action;
    action.description = UndoStep::stage(paths).description;
    action.undoCommand = [target, paths] { return target.repository().workingTree().unstage(paths); };
    action.redoCommand = [target, paths] { return target.repository().workingTree().stage(paths); };
    return action;
}

GitUndoManager::GitAction GitUndoManager::unstageAction(const QStringList& paths, GitRepositoryProtocol& repository)
{
    const ActionTarget target(repository);
    GitAction action;
    action.description = UndoStep::unstage(paths).description;
    action.undoCommand = [target, paths] { return target.repository().workingTree().stage(paths); };
    action.redoCommand = [target, paths] { return target.repository().workingTree().unstage(paths); };
    return action;
}

GitUndoManager::GitAction GitUndoManager::moveHeadAction(const QString& description, const QString& from,
                                                         const QString& to, ResetMode mode,
                                                         GitRepositoryProtocol& repository)
{
    const ActionTarget target(repository);
    GitAction action;
    action.description = description;
    // Each command resolves the repository only when it runs, so a closed one throws
    // repositoryClosed.
    action.undoCommand = [target, from, mode] { return resetHead(target, from, mode); };
    action.redoCommand = [target, to, mode] { return resetHead(target, to, mode); };
    return action;
}

GitUndoManager::GitAction GitUndoManager::action(const UndoStep& step, GitRepositoryProtocol& repository)
{
    switch (step.kind) {
    case UndoStep::Kind::checkout: return checkoutAction(step.branch, step.previous, repository);
    case UndoStep::Kind::deleteBranch: return deleteBranchAction(step.branch, step.commit, repository);
    case UndoStep::Kind::stage: return stageAction(step.paths, repository);
    case UndoStep::Kind::unstage: return unstageAction(step.paths, repository);
    case UndoStep::Kind::moveHead:
        return moveHeadAction(step.description, step.commit, step.newCommit, step.mode, repository);
    case UndoStep::Kind::group: return groupAction(step, repository);
    }
    // Reached only for a kind outside the enumeration; the action then has no commands.
    return {};
}

GitUndoManager::GitAction GitUndoManager::groupAction(const UndoStep& group, GitRepositoryProtocol& repository)
{
    std::vector<GitAction> parts;
    // Steps of a group may be groups themselves; action recurses into them.
    for (const UndoStep& step : group.steps)
        parts.push_back(action(step, repository));
    GitAction action;
    action.description = group.description;
    // Each command holds its own copy of the parts.
    action.undoCommand = [parts] { return undoAll(parts); };
    action.redoCommand = [parts] { return redoAll(parts); };
    return action;
}

QCoro::Task<void> GitUndoManager::undoAll(std::vector<GitAction> parts)
{
    // Parts are undone last first: a group that staged files then checked out a branch first
    // checks out the previous branch, then unstages.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        co_await part->undoCommand();
}

QCoro::Task<void> GitUndoManager::redoAll(std::vector<GitAction> parts)
{
    // Parts are redone in their recorded order; a failing part throws and the rest are not run.
    for (const GitAction& part : parts)
        co_await part.redoCommand();
}

}  // namespace pallix
