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

    // Diffs
    QCoro::Task<DiffResult> diff(StatusEntry entry, bool staged, bool ignoreWhitespace) override;
    QCoro::Task<QList<FileDiff>> diffForCommit(QString sha) override;
    QCoro::Task<DiffResult> diffForCommit(QString sha, QString path) override;
    QCoro::Task<DiffResult> diffBetween(QString from, QString to, QString path) override;
    QCoro::Task<QList<DiffParser::NameStatus>> filesInCommit(QString sha) override;
    QCoro::Task<QList<FileDiff>> stashDiff(int index) override;
    QCoro::Task<QByteArray> patch(QStringList paths, bool staged) override;
    QCoro::Task<QList<ChangedFileStat>> numstat(QString range) override;
    QCoro::Task<DiffStats> shortstat(QString range) override;
    QCoro::Task<QStringList> treeFiles(QString sha) override;
    QCoro::Task<std::optional<QByteArray>> fileContents(QString path, FileRevision revision) override;

    // Stashes
    QCoro::Task<void> stashCreate(QString message, bool includeUntracked, QStringList paths) override;
    QCoro::Task<void> stashApply(int index, bool drop) override;
    QCoro::Task<void> stashDrop(int index) override;
    QCoro::Task<std::optional<QString>> saveSnapshot(QString message, bool includeUntracked) override;

    // Maintenance
    QCoro::Task<void> removeWorktree(QString path, bool force) override;
    QCoro::Task<void> initSubmodule(QString path) override;
    QCoro::Task<void> updateSubmodule(QString path) override;
    QCoro::Task<void> updateSubmodule(QString path, bool toRemote) override;
    QCoro::Task<void> fetchSubmodule(QString path) override;
    QCoro::Task<void> addSubmodule(QString url, QString path, std::optional<QString> branch) override;
    QCoro::Task<void> removeSubmodule(QString path) override;
    QCoro::Task<void> lfsTrack(QString pattern) override;
    QCoro::Task<void> lfsPull() override;
    QCoro::Task<bool> isLFSInstalled() override;
    QCoro::Task<QStringList> lfsFiles(QStringList paths) override;
    QCoro::Task<QByteArray> formatPatches(QStringList shas) override;
    QCoro::Task<void> archive(QString revision, QString file) override;

    // Commits
    QCoro::Task<CommitInfo> commit(QString message, QString body, bool amend, bool sign, bool signOff) override;

    // Branches, tags, remotes, configuration
    QCoro::Task<void> createBranch(QString name, std::optional<QString> from, bool checkout, bool track) override;
    QCoro::Task<void> checkout(QString branch) override;
    QCoro::Task<void> deleteBranch(QString name, bool force) override;
    QCoro::Task<void> renameBranch(QString oldName, QString newName) override;
    QCoro::Task<void> setUpstream(QString branch, QString upstream) override;
    QCoro::Task<void> unsetUpstream(QString branch) override;
    QCoro::Task<void> createTag(QString name, QString target, QString message, bool sign) override;
    QCoro::Task<void> deleteTag(QString name) override;
    QCoro::Task<void> addRemote(QString name, QString url) override;
    QCoro::Task<void> setRemoteURL(QString name, QString url) override;
    QCoro::Task<void> removeRemote(QString name) override;
    QCoro::Task<std::optional<QString>> configValue(QString key) override;
    QCoro::Task<void> setConfigValue(QString key, QString value) override;
    QCoro::Task<void> unsetConfigValue(QString key) override;
    QCoro::Task<QHash<QString, QString>> branchConfigValues(QString key) override;

    // Working tree and index
    QCoro::Task<void> stage(QStringList paths) override;
    QCoro::Task<void> stageAll() override;
    QCoro::Task<void> unstage(QStringList paths) override;
    QCoro::Task<void> unstageAll() override;
    QCoro::Task<void> discardChanges(QStringList paths) override;
    QCoro::Task<void> applyPatchText(QByteArray patch, bool toIndex, bool reverse) override;
    QCoro::Task<void> applyPatch(QString file, bool toIndex, bool checkOnly) override;
    QCoro::Task<void> stopTracking(QStringList paths) override;
    QCoro::Task<void> moveFile(QString from, QString to) override;
    QCoro::Task<void> restoreFile(QString path, QString revision, std::optional<QString> revisionPath) override;
    QCoro::Task<void> ignore(QStringList patterns, bool localOnly) override;
    QCoro::Task<void> cleanUntracked(bool directories, bool force) override;
    QCoro::Task<void> resetToCommit(QString sha, ResetMode mode) override;
    QCoro::Task<ConflictVersions> conflictVersions(QString path) override;
    QCoro::Task<void> resolveConflict(QString path, ConflictSide side) override;
    QCoro::Task<void> markResolved(QString path) override;

    // Remotes
    QCoro::Task<void> fetch(std::optional<QString> remote, OperationProgress progress) override;
    QCoro::Task<void> fastForwardBranch(QString localBranch, QString remote, QString remoteBranch) override;
    QCoro::Task<void> pull(std::optional<QString> remote, std::optional<QString> branch, PullStrategy strategy,
                           PullOptions options, OperationProgress progress) override;
    QCoro::Task<void> pull(std::optional<QString> remote, PullStrategy strategy, OperationProgress progress) override;
    QCoro::Task<void> push(QString remote, QString branch, bool forceWithLease, bool setUpstream, PushOptions options,
                           OperationProgress progress) override;
    QCoro::Task<void> push(std::optional<QString> remote, bool forceWithLease, bool setUpstream,
                           OperationProgress progress) override;
    QCoro::Task<void> pushBranch(QString localBranch, QString remote, QString remoteBranch, bool setUpstream) override;
    QCoro::Task<void> publishCurrentBranch(QString remote) override;
    QCoro::Task<void> sync(QString remote, PullStrategy strategy, OperationProgress progress) override;
    QCoro::Task<void> pushTag(QString name, QString remote) override;
    QCoro::Task<void> pushAllTags(QString remote) override;
    QCoro::Task<void> deleteRemoteBranch(QString name, QString remote) override;
    QCoro::Task<std::optional<QString>> remoteDefaultBranch(QString remote) override;
    QCoro::Task<bool> remoteBranchExists(QString remote, QString branch) override;
    QCoro::Task<bool> branchExistsOnServer(QString remote, QString branch) override;
    QCoro::Task<PullStrategy> defaultPullStrategy() override;

    // Merging: merge, rebase, cherry-pick, revert, bisect
    QCoro::Task<void> merge(QString branch) override;
    QCoro::Task<void> abortMerge() override;
    QCoro::Task<void> rebase(QString onto) override;
    QCoro::Task<void> abortRebase() override;
    QCoro::Task<void> continueRebase() override;
    QCoro::Task<void> cherryPick(QString commit) override;
    QCoro::Task<void> abortCherryPick() override;
    QCoro::Task<void> revert(QString commit) override;
    QCoro::Task<void> abortRevert() override;
    QCoro::Task<void> continueOperation() override;
    QCoro::Task<void> abortOperation() override;
    QCoro::Task<void> bisectStart() override;
    QCoro::Task<void> bisectBad(std::optional<QString> commit) override;
    QCoro::Task<void> bisectGood(std::optional<QString> commit) override;
    QCoro::Task<void> bisectReset() override;
    QCoro::Task<QString> bisectLog() override;

    // Rewriting history
    QCoro::Task<void> rebaseInteractive(std::optional<QString> onto, QList<RebaseStep> steps) override;
    QCoro::Task<void> squashCommits(QStringList shas, std::optional<QString> message) override;
    QCoro::Task<void> rewordCommit(QString sha, QString newMessage) override;
    QCoro::Task<void> dropCommit(QString sha) override;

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
    // Re-reads and publishes the current branch and the state; returns the state published before.
    QCoro::Task<RepositoryState> republishState();
    // A stopped interactive rebase still needs its message files when it goes
    // on; their folder is noted in the state directory and removed once no
    // rebase is in progress any more.
    QCoro::Task<void> keepScratchUntilRebaseEnds(QString folder);
    QCoro::Task<void> removeScratchOfEndedRebase();
    QString rebaseScratchRecord() const;
    // Runs git for an operation that can stop half-way (on a conflict), then
    // redetectStateAfter(operation), and only then passes on git's failure.
    QCoro::Task<void> runThenRedetect(QStringList arguments, QString operation, Environment environment = {});
    // "<verb> --continue" and "<verb> --abort" of the merge, rebase,
    // cherry-pick or revert in progress.
    QCoro::Task<void> continueInProgress(QString verb);
    QCoro::Task<void> abortInProgress(QString verb);
    // "bisect good|bad [commit]".
    QCoro::Task<void> markBisect(QString mark, std::optional<QString> commit);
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
