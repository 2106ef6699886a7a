#pragma once

#include "Records/StashEntry.h"
#include "Repository/GitRepositoryProtocol.h"
#include "Workspace/PallixKitAction.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

class GitUndoManager;
class RepositoryRefs;

// The actions offered on branches, remote branches, tags and stashes from
// the sidebar's menus: each runs one repository operation, shows a short
// activity text meanwhile, keeps a failure's sentence, and then lets the
// owner reload. Also holds the stash list, which the refs snapshot lacks.
// Lives on the interface thread.
class RefActionsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString activity READ activityText NOTIFY activityChanged)

public:
    // `undoManager` receives the checkouts and branch deletions, which it
    // can take back; give none when the manager follows the repository's
    // writes, which record them already.
    RefActionsViewModel(std::shared_ptr<GitRepositoryProtocol> repository, RepositoryRefs& refs,
                        GitUndoManager* undoManager = nullptr, QObject* parent = nullptr);
    ~RefActionsViewModel() override;

    // Awaited after every action; without one the model refreshes the refs
    // and its stashes itself.
    std::function<QCoro::Task<void>()> onRepositoryChanged;
    std::function<void(PallixKitAction, bool succeeded)> onAction;

    RepositoryRefs& refs() const { return m_refs; }
    const QList<StashEntry>& stashes() const { return m_stashes; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString>& activity() const { return m_activity; }
    QString activityText() const { return m_activity.value_or(QString()); }
    void dismissError();

    // The first reason a typed branch or tag name can't be used, or none.
    static std::optional<QString> validateName(const QString& name, const QStringList& existingNames);
    std::optional<QString> validateBranchName(const QString& name) const;

    QCoro::Task<void> refreshStashes();
    QCoro::Task<void> checkout(QString branch);
    QCoro::Task<void> createBranch(QString name, QString from);
    QCoro::Task<void> renameBranch(QString oldName, QString newName);
    // An unmerged branch needs `force`.
    QCoro::Task<void> deleteBranch(QString name, bool force);
    QCoro::Task<void> deleteRemoteBranch(QString name, QString remote);
    QCoro::Task<void> setUpstream(QString branch, QString upstream);
    // Pushes the local branch to the remote under the same name.
    QCoro::Task<void> pushBranch(QString branch, QString remote);
    QCoro::Task<void> mergeIntoCurrent(QString branch);
    QCoro::Task<void> rebaseOnto(QString branch);
    QCoro::Task<void> createTag(QString name, QString target);
    QCoro::Task<void> deleteTag(QString name);
    QCoro::Task<void> applyStash(int index, bool drop);
    QCoro::Task<void> dropStash(int index);

Q_SIGNALS:
    void stashesChanged();
    void errorMessageChanged();
    void activityChanged();

private:
    using Operation = std::function<QCoro::Task<void>(GitRepositoryProtocol&)>;
    // Runs the operation under the activity text, reports it, keeps its
    // failure and reloads. `succeeded` runs before the reload, so that an
    // undo entry is there when the screens show the change.
    QCoro::Task<void> perform(std::optional<PallixKitAction> kind, QString activity, Operation operation,
                              std::function<void()> succeeded = {});
    void setActivity(std::optional<QString> activity);
    void setErrorMessage(std::optional<QString> message);

    std::shared_ptr<GitRepositoryProtocol> m_repository;
    RepositoryRefs& m_refs;
    GitUndoManager* m_undoManager = nullptr;
    QList<StashEntry> m_stashes;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_activity;
};

}  // namespace pallix
