#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryHistoryOperations.h"

namespace pallix {

// Commits: reading the history, committing, resetting, and exporting commits
// as patches or archives.
class HistoryCommands : public AreaCommands, public RepositoryHistoryOperations {
public:
    explicit HistoryCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<CommitInfo>> log(int maxCount, int skip, std::optional<QString> branch) override;
    std::shared_ptr<CommitStream> logStream(std::optional<QString> branch) override;
    QCoro::Task<QList<CommitInfo>> fileLog(QString path, int maxCount) override;
    QCoro::Task<CommitInfo> commitDetail(QString sha) override;
    QCoro::Task<QStringList> commitIDs(QString base, QString tip) override;
    QCoro::Task<bool> isAncestor(QString ancestor, QString descendant) override;
    QCoro::Task<std::optional<QString>> forkPoint(QString upstream, QString branch) override;
    QCoro::Task<std::optional<QString>> nameRelativeToRefs(QString sha) override;
    QCoro::Task<QList<ReflogEntry>> reflog(int maxCount) override;
    QCoro::Task<BranchComparison> compareBranches(QString base, QString compare) override;
    QCoro::Task<CommitInfo> commit(QString message, QString body, bool amend, bool sign, bool signOff) override;
    QCoro::Task<void> resetToCommit(QString sha, ResetMode mode) override;
    QCoro::Task<QByteArray> formatPatches(QStringList shas) override;
    QCoro::Task<void> archive(QString revision, QString file) override;

private:
    // The commit `commit` names, read without looking it up first; `name` is
    // what the failure calls it.
    QCoro::Task<CommitInfo> readCommit(QString commit, QString name);
};

}  // namespace pallix
