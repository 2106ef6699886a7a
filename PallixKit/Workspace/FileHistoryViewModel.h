#pragma once

#include "Records/CommitInfo.h"
#include "Records/DiffResult.h"
#include "Structure/LRUCache.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace pallix {

class GitRepositoryProtocol;

// The history of one file: the commits that touched it (renames followed, as
// git's --follow finds them) and the file's change in the chosen commit.
// Lives on the interface thread.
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

    QCoro::Task<void> load();
    // Shows the file's change in `commit`; a commit seen before is shown from memory.
    QCoro::Task<void> select(CommitInfo commit);

Q_SIGNALS:
    void commitsChanged();
    void selectedCommitChanged();
    void fileDiffChanged();
    void isLoadingChanged();
    void isLoadingDiffChanged();
    void errorMessageChanged();

private:
    QCoro::Task<DiffResult> readDiff(qsizetype index);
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
    LRUCache<QString, DiffResult> m_diffCache{diffCacheCapacity};
    // Per commit, the old name of each file it renamed, by the new name.
    QHash<QString, QHash<QString, QString>> m_renamesByCommit;
};

}  // namespace pallix
