/*
 * Runs the sidebar's branch, tag and stash commands. Each public coroutine wraps its one git call
 * in an Operation lambda and hands it to perform. perform sets the activity text and clears the
 * old error, then awaits the call. On failure it keeps the error sentence; on success it runs an
 * optional success hook, which is where undo entries are recorded. It then reports the action
 * kind, reloads through the owner's hook or the refs object, and finally reloads the stash list. A
 * QPointer taken before each await tells whether the model still exists, because it may be
 * destroyed while git runs.
 */
#include "Workspace/RefActionsViewModel.h"

#include "Core/Error.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"

#include <QPointer>

namespace pallix {

RefActionsViewModel::RefActionsViewModel(std::shared_ptr<GitRepositoryProtocol> repository, RepositoryRefs& refs,
                                         GitUndoManager* undoManager, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_refs(refs), m_undoManager(undoManager)
{
}

RefActionsViewModel::~RefActionsViewModel() = default;

// The checks run in a fixed order and only the first failure is returned. Empty comes first, then
// any whitespace character, which QChar::isSpace also finds in tabs and newlines. Last comes an
// exact, case-sensitive match in existingNames. For example, "my branch" is refused for its space
// even when it also exists.
std::optional<QString> RefActionsViewModel::validateName(const QString& name, const QStringList& existingNames)
{
    if (name.isEmpty())
        return QStringLiteral("Enter a name.");
    if (std::any_of(name.begin(), name.end(), [](QChar character) { return character.isSpace(); }))
        return QStringLiteral("Names can’t contain spaces.");
    if (existingNames.contains(name))
        return QStringLiteral("“%1” already exists.").arg(name);
    return std::nullopt;
}

// Only local branch names are compared. A name that matches just a remote branch or a tag passes
// this check.
std::optional<QString> RefActionsViewModel::validateBranchName(const QString& name) const
{
    QStringList existing;
    for (const BranchInfo& branch : m_refs.localBranches())
        existing.append(branch.name);
    return validateName(name, existing);
}

void RefActionsViewModel::dismissError()
{
    setErrorMessage(std::nullopt);
}

// The repository pointer is copied so the repository stays alive across the await even if the
// model does not. If the reloaded list equals the current one, nothing is assigned and no signal
// is emitted.
QCoro::Task<void> RefActionsViewModel::refreshStashes()
{
    const QPointer<RefActionsViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    QList<StashEntry> stashes;
    try {
        stashes = co_await repository->stash().stashes();
    } catch (const std::exception& error) {
        if (self)
            setErrorMessage(Error::describe(error));
        co_return;
    }
    if (!self || stashes == m_stashes)
        co_return;
    m_stashes = std::move(stashes);
    Q_EMIT stashesChanged();
}

QCoro::Task<void> RefActionsViewModel::checkout(QString branch)
{
    // The current branch is read before the checkout runs, because afterwards currentBranch would
    // name the new branch. The undo entry needs the branch to return to.
    const std::optional<BranchInfo> previous = m_refs.currentBranch();
    const Operation operation = [branch](GitRepositoryProtocol& repository) {
        return repository.branch().checkout(branch);
    };
    const auto recordUndo = [this, branch, previous] {
        // No undo entry is recorded when no current branch was known, or when the target is
        // already the current branch, since undoing that would lead back to the same place.
        if (m_undoManager && previous && previous->name != branch)
            m_undoManager->record(GitUndoManager::checkoutAction(branch, previous->name, *m_repository));
    };
    co_await perform(PallixKitAction::checkout, QStringLiteral("Checking out %1…").arg(branch), operation,
                     recordUndo);
}

QCoro::Task<void> RefActionsViewModel::createBranch(QString name, QString from)
{
    const Operation operation = [name, from](GitRepositoryProtocol& repository) {
        return repository.branch().createBranch(name, from, false, false);
    };
    co_await perform(PallixKitAction::branchCreate, QStringLiteral("Creating %1…").arg(name), operation);
}

QCoro::Task<void> RefActionsViewModel::renameBranch(QString oldName, QString newName)
{
    const Operation operation = [oldName, newName](GitRepositoryProtocol& repository) {
        return repository.branch().renameBranch(oldName, newName);
    };
    co_await perform(PallixKitAction::branchRename, QStringLiteral("Renaming %1…").arg(oldName), operation);
}

QCoro::Task<void> RefActionsViewModel::deleteBranch(QString name, bool force)
{
    // The branch tip is looked up before deleting so the undo entry can recreate the branch there.
    // If the name is not among the local branches, sha stays empty and no undo entry is recorded.
    // If the name matched more than once, the last match would win.
    QString sha;
    for (const BranchInfo& branch : m_refs.localBranches()) {
        if (branch.name == name)
            sha = branch.targetSHA;
    }
    const Operation operation = [name, force](GitRepositoryProtocol& repository) {
        return repository.branch().deleteBranch(name, force);
    };
    const auto recordUndo = [this, name, sha] {
        if (m_undoManager && !sha.isEmpty())
            m_undoManager->record(GitUndoManager::deleteBranchAction(name, sha, *m_repository));
    };
    co_await perform(PallixKitAction::branchDelete, QStringLiteral("Deleting %1…").arg(name), operation, recordUndo);
}

QCoro::Task<void> RefActionsViewModel::deleteRemoteBranch(QString name, QString remote)
{
    const Operation operation = [name, remote](GitRepositoryProtocol& repository) {
        return repository.remote().deleteRemoteBranch(name, remote);
    };
    // This is reported under the same branchDelete kind as a local deletion, but no undo entry is
    // recorded for it.
    co_await perform(PallixKitAction::branchDelete, QStringLiteral("Deleting %1 on %2…").arg(name, remote),
                     operation);
}

QCoro::Task<void> RefActionsViewModel::setUpstream(QString branch, QString upstream)
{
    const Operation operation = [branch, upstream](GitRepositoryProtocol& repository) {
        return repository.branch().setUpstream(branch, upstream);
    };
    co_await perform(PallixKitAction::setUpstream, QStringLiteral("Setting the upstream of %1…").arg(branch),
                     operation);
}

QCoro::Task<void> RefActionsViewModel::pushBranch(QString branch, QString remote)
{
    const Operation operation = [branch, remote](GitRepositoryProtocol& repository) {
        // The branch name is passed for both the local and the remote branch, which is what pushes
        // it under the same name.
        return repository.remote().pushBranch(branch, remote, branch, true);
    };
    co_await perform(PallixKitAction::push, QStringLiteral("Pushing %1 to %2…").arg(branch, remote), operation);
}

QCoro::Task<void> RefActionsViewModel::mergeIntoCurrent(QString branch)
{
    const Operation operation = [branch](GitRepositoryProtocol& repository) {
        return repository.merge().merge(branch);
    };
    co_await perform(PallixKitAction::merge, QStringLiteral("Merging %1…").arg(branch), operation);
}

QCoro::Task<void> RefActionsViewModel::rebaseOnto(QString branch)
{
    const Operation operation = [branch](GitRepositoryProtocol& repository) {
        return repository.merge().rebase(branch);
    };
    co_await perform(PallixKitAction::rebase, QStringLiteral("Rebasing onto %1…").arg(branch), operation);
}

QCoro::Task<void> RefActionsViewModel::createTag(QString name, QString target)
{
    // A lightweight tag: the menu asks only for a name. No action kind
    // stands for a new tag, so none is reported.
    const Operation operation = [name, target](GitRepositoryProtocol& repository) {
        return repository.tag().createTag(name, target, QString(), false);
    };
    // Passing no kind still shows the activity, keeps any failure and reloads; only the onAction
    // report is skipped.
    co_await perform(std::nullopt, QStringLiteral("Tagging %1…").arg(target), operation);
}

QCoro::Task<void> RefActionsViewModel::deleteTag(QString name)
{
    const Operation operation = [name](GitRepositoryProtocol& repository) { return repository.tag().deleteTag(name); };
    co_await perform(PallixKitAction::tagDelete, QStringLiteral("Deleting tag %1…").arg(name), operation);
}

QCoro::Task<void> RefActionsViewModel::applyStash(int index, bool drop)
{
    const Operation operation = [index, drop](GitRepositoryProtocol& repository) {
        return repository.stash().stashApply(index, drop);
    };
    // Popping is the same repository call with drop set, reported as stashPop instead of
    // stashApply. The index is passed through unchanged.
    co_await perform(drop ? PallixKitAction::stashPop : PallixKitAction::stashApply,
                     QStringLiteral("Applying the stash…"), operation);
}

QCoro::Task<void> RefActionsViewModel::dropStash(int index)
{
    const Operation operation = [index](GitRepositoryProtocol& repository) {
        return repository.stash().stashDrop(index);
    };
    co_await perform(PallixKitAction::stashDrop, QStringLiteral("Dropping the stash…"), operation);
}

QCoro::Task<void> RefActionsViewModel::perform(std::optional<PallixKitAction> kind, QString activity,
                                               Operation operation, std::function<void()> succeeded)
{
    const QPointer<RefActionsViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The activity text is set and the previous error cleared before awaiting, so an older failure
    // does not stay on screen while this action runs.
    setActivity(activity);
    setErrorMessage(std::nullopt);
    std::optional<QString> failure;
    try {
        co_await operation(*repository);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    // If the model was destroyed during the operation, nothing further runs: no report and no
    // reload.
    if (!self)
        co_return;
    setActivity(std::nullopt);
    // The success hook is skipped on failure, so no undo entry is recorded for an action that did
    // not take effect.
    if (failure)
        setErrorMessage(failure);
    else if (succeeded)
        succeeded();
    if (onAction && kind)
        onAction(*kind, !failure);
    // The reload runs after a failure too, so the screens show whatever state git was left in.
    // With an owner hook, the refs object is not refreshed here; the hook replaces that refresh.
    if (onRepositoryChanged) {
        co_await onRepositoryChanged();
    } else {
        co_await m_refs.refresh();
    }
    // The stash list is reloaded on both paths because the refs snapshot does not contain stashes.
    // self is checked again because the reload itself awaited.
    if (self)
        co_await refreshStashes();
}

void RefActionsViewModel::setActivity(std::optional<QString> activity)
{
    // Comparing first means an unchanged value emits nothing. Clearing an already empty activity,
    // as perform does on every run, therefore stays silent.
    if (m_activity == activity)
        return;
    m_activity = std::move(activity);
    Q_EMIT activityChanged();
}

void RefActionsViewModel::setErrorMessage(std::optional<QString> message)
{
    // Like setActivity, this emits only on a real change, so perform clearing an absent error
    // sends no signal.
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

}  // namespace pallix
