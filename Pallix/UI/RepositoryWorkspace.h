#pragma once

#include "Records/RepositoryState.h"
#include "Settings/Defaults.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {
class AutoFetchScheduler;
class GitRepository;
class HistoryViewModel;
class RepositorySession;
class GitRunner;
class GitUndoManager;
class RepositoryRefs;
class WorkingCopyViewModel;
}

namespace pallix::ui {

// Everything one repository tab works with: the tab's session (the open
// repository, its refs snapshot, the screen models, the undo manager, the
// automatic fetch and the folder watcher), reloaded together after any
// change. The repository-wide commands of the toolbar and the banners
// (fetch, pull, push, undo, continue, abort) run here, so that the widgets
// never reach git themselves.
class RepositoryWorkspace : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    // Opens the repository in `path`; fails with the repository's sentence.
    static QCoro::Task<std::unique_ptr<RepositoryWorkspace>> open(QString path, std::shared_ptr<GitRunner> runner,
                                                                  Defaults* defaults);
    ~RepositoryWorkspace() override;

    QString path() const;
    QString displayName() const;
    RepositorySession& session() const { return *m_session; }
    WorkingCopyViewModel& workingCopy() const;
    HistoryViewModel& history() const;
    RepositoryRefs& refs() const;
    GitUndoManager& undoManager() const;
    AutoFetchScheduler& autoFetcher() const;

    // The tab is on screen (watch the folder, fetch on the timer) or hidden.
    void setActive(bool active);

    // The local branch HEAD is on; none while detached.
    std::optional<QString> currentBranchName() const;
    RepositoryState repositoryState() const;
    // Whether git runs for this tab: one of its commands, a commit, or a reload.
    bool isBusy() const;
    // What the running remote command last reported ("Receiving objects: 40%").
    const QString& progressText() const { return m_progressText; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    void dismissError();

    // Reads everything again: the state, the refs and the working copy.
    QCoro::Task<void> reload();
    QCoro::Task<void> fetch();
    QCoro::Task<void> pull();
    QCoro::Task<void> push();
    QCoro::Task<void> createBranch(QString name);
    QCoro::Task<void> stashChanges();
    QCoro::Task<void> undo();
    QCoro::Task<void> redo();
    QCoro::Task<void> continueOperation();
    QCoro::Task<void> abortOperation();

Q_SIGNALS:
    void isBusyChanged();
    void progressTextChanged();
    void errorMessageChanged();
    // The branch HEAD is on or the operation in progress changed.
    void headChanged();

private:
    RepositoryWorkspace(std::shared_ptr<GitRepository> repository, std::shared_ptr<GitRunner> runner,
                        Defaults* defaults);

    using Command = std::function<QCoro::Task<void>(GitRepository&)>;
    // Runs a command, keeps its failure's sentence, and reloads.
    QCoro::Task<void> run(Command command);
    void setRunning(int delta);
    void setProgressText(const QString& text);
    void updateBusy();

    std::shared_ptr<GitRepository> m_repository;
    std::unique_ptr<RepositorySession> m_session;
    int m_running = 0;
    bool m_wasBusy = false;
    QString m_progressText;
    std::optional<QString> m_errorMessage;
};

}  // namespace pallix::ui
