#pragma once

#include "Records/CommitInfo.h"
#include "Records/DiffResult.h"
#include "Structure/LRUCache.h"
#include "Workspace/PallixKitAction.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

class GitRepositoryProtocol;

// The history of one file: the commits that touched it (renames followed, as
// git's --follow finds them), the file's change in the chosen commit, putting
// the file back as a commit had it (after a confirmation) and saving that
// version elsewhere. Lives on the interface thread.
class FileHistoryViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr int maxCount = 500;
    static constexpr qsizetype diffCacheCapacity = 100;

    // `filePath` is the repository path as git gives it (LosslessUtf8 text).
    FileHistoryViewModel(std::shared_ptr<GitRepositoryProtocol> repository, QString filePath,
                         QObject* parent = nullptr);
    ~FileHistoryViewModel() override;

    const QString& filePath() const { return m_filePath; }
    const QList<CommitInfo>& commits() const { return m_commits; }
    const std::optional<CommitInfo>& selectedCommit() const { return m_selectedCommit; }
    const std::optional<DiffResult>& fileDiff() const { return m_fileDiff; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingDiff() const { return m_isLoadingDiff; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The commit whose version of the file waits for the user's confirmation.
    const std::optional<CommitInfo>& pendingRestore() const { return m_pendingRestore; }
    // The commit the file was last put back from.
    const std::optional<CommitInfo>& restoredCommit() const { return m_restoredCommit; }
    bool isRestoring() const { return m_isRestoring; }

    QCoro::Task<void> load();
    // Shows the file's change in `commit`; a commit seen before is shown from memory.
    QCoro::Task<void> select(CommitInfo commit);

    void requestRestore(CommitInfo commit);
    void cancelRestore();
    // Writes the pending commit's version of the file over the working tree's
    // (under the file's name today, whatever it was called then).
    QCoro::Task<void> confirmRestore();
    // Writes the file as `commit` has it to `destination`, whole or not at
    // all; true once written.
    QCoro::Task<bool> exportFile(CommitInfo commit, QString destination);

    // Called after a restore, so that the screens read the repository again.
    std::function<QCoro::Task<void>()> onRepositoryChanged;
    std::function<void(PallixKitAction, bool succeeded)> onAction;

Q_SIGNALS:
    void commitsChanged();
    void selectedCommitChanged();
    void fileDiffChanged();
    void isLoadingChanged();
    void isLoadingDiffChanged();
    void errorMessageChanged();
    void pendingRestoreChanged();
    void restoredCommitChanged();
    void isRestoringChanged();

private:
    QCoro::Task<DiffResult> readDiff(qsizetype index);
    // The file's name in `commit`, or nothing when it is not one of the file's commits.
    QCoro::Task<std::optional<QString>> pathAt(QString sha);
    void fail(const QString& text);
    // The file's name in the commit at `index`, undoing the renames of the newer commits.
    QCoro::Task<QString> pathIn(qsizetype index);

    std::shared_ptr<GitRepositoryProtocol> m_repository;
    QString m_filePath;
    QList<CommitInfo> m_commits;
    std::optional<CommitInfo> m_selectedCommit;
    std::optional<DiffResult> m_fileDiff;
    bool m_isLoading = false;
    bool m_isLoadingDiff = false;
    std::optional<QString> m_errorMessage;
    std::optional<CommitInfo> m_pendingRestore;
    std::optional<CommitInfo> m_restoredCommit;
    bool m_isRestoring = false;
    LRUCache<QString, DiffResult> m_diffCache{diffCacheCapacity};
    // Per commit, the old name of each file it renamed, by the new name.
    QHash<QString, QHash<QString, QString>> m_renamesByCommit;
};

}  // namespace pallix
