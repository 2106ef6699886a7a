#pragma once

#include "Git/GitNaming.h"
#include "Git/GitShell.h"
#include "Repository/GitRepositoryProtocol.h"

#include <QMutex>
#include <QObject>

#include <memory>

namespace pallix {

// The facade through which the rest of the system reads and changes one
// repository. It lives on the interface thread: operations start there and
// suspend while git runs, so the published fields are only written there.
// The operations are implemented in one file per feature area.
class GitRepository : public QObject, public GitRepositoryProtocol {
    Q_OBJECT
    Q_PROPERTY(std::optional<pallix::BranchInfo> currentBranch READ currentBranch NOTIFY currentBranchChanged)
    Q_PROPERTY(pallix::RepositoryState repositoryState READ repositoryState NOTIFY repositoryStateChanged)

public:
    // Fails with GitRepositoryError::notAGitRepository when `path` is not in a repository.
    static QCoro::Task<std::unique_ptr<GitRepository>> open(QString path, std::shared_ptr<GitRunner> runner,
                                                            GitNaming naming = GitNaming());

    const QString& path() const { return m_path; }
    const QString& displayName() const { return m_displayName; }
    const QString& gitDirectory() const { return m_gitDirectory; }
    const GitShell& shell() const { return m_shell; }
    const GitNaming& naming() const { return m_naming; }
    const std::optional<BranchInfo>& currentBranch() const { return m_currentBranch; }
    RepositoryState repositoryState() const { return m_repositoryState; }

    // Reading
    QCoro::Task<QList<StatusEntry>> status() override;
    QCoro::Task<bool> hasUncommittedChanges() override;
    QCoro::Task<QStringList> listTrackedFiles() override;
    QCoro::Task<QStringList> untrackedFiles() override;

    QCoro::Task<QList<CommitInfo>> log(int maxCount, int skip, std::optional<QString> branch) override;
    QCoro::Task<QList<CommitInfo>> fileLog(QString path, int maxCount) override;
    QCoro::Task<CommitInfo> commitDetail(QString sha) override;
    QCoro::Task<QStringList> commitIDs(QString base, QString tip) override;
    QCoro::Task<bool> isAncestor(QString ancestor, QString descendant) override;
    QCoro::Task<std::optional<QString>> forkPoint(QString upstream, QString branch) override;
    QCoro::Task<std::optional<QString>> nameRelativeToRefs(QString sha) override;
    QCoro::Task<QList<ReflogEntry>> reflog(int maxCount) override;
    QCoro::Task<BranchComparison> compareBranches(QString base, QString compare) override;

    QCoro::Task<QList<BranchInfo>> branches() override;
    QCoro::Task<QList<BranchInfo>> remoteBranches() override;
    QCoro::Task<QList<TagInfo>> tags() override;
    QCoro::Task<QList<RemoteInfo>> remotes() override;
    QCoro::Task<std::optional<AheadBehind>> aheadBehind() override;
    QCoro::Task<QHash<QString, AheadBehind>> aheadBehind(QString base) override;
    QCoro::Task<QList<BranchTip>> branchTips() override;
    QCoro::Task<QStringList> mergedBranches(QString base) override;

    QCoro::Task<QList<StashEntry>> stashes() override;
    QCoro::Task<QList<WorktreeInfo>> worktrees() override;
    QCoro::Task<QList<SubmoduleInfo>> submodules() override;

    QCoro::Task<bool> isSigningConfigured() override;
    QCoro::Task<void> refreshState() override;
    QCoro::Task<std::optional<GitVersion>> gitVersion() override;

Q_SIGNALS:
    void currentBranchChanged();
    void repositoryStateChanged();

private:
    GitRepository(QString path, QString gitDirectory, std::shared_ptr<GitRunner> runner, GitNaming naming);

    QCoro::Task<std::optional<BranchInfo>> readCurrentBranch();
    QCoro::Task<RepositoryState> readRepositoryState();
    void publishCurrentBranch(std::optional<BranchInfo> branch);
    void publishRepositoryState(RepositoryState state);
    QCoro::Task<QHash<QString, AheadBehind>> aheadBehindOneByOne(QString base);

    // After an operation that can start or end a merge, rebase, cherry-pick,
    // revert or bisect: re-reads the state and the current branch, publishes
    // them, and logs "<name> state after <operation>: <old> → <new>".
    QCoro::Task<void> redetectStateAfter(QString operation);
    // After an abort: as above, logging "<name> state: <old> → normal".
    QCoro::Task<void> redetectStateAfterAbort();
    // After checkout, commit and reset.
    QCoro::Task<void> refreshCurrentBranch();
    // The display name as the last argument of every operation's log line.
    QByteArray logName() const { return m_displayName.toUtf8(); }

    QString m_path;
    QString m_displayName;
    QString m_gitDirectory;
    GitShell m_shell;
    GitNaming m_naming;
    std::optional<BranchInfo> m_currentBranch;
    RepositoryState m_repositoryState = RepositoryState::normal;

    QMutex m_versionLock;
    std::optional<std::optional<GitVersion>> m_version;  // outer: asked yet; inner: parsed
};

}  // namespace pallix
