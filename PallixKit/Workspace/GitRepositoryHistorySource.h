#pragma once

#include "Repository/GitRepositoryProtocol.h"
#include "Repository/RepositoryDoctor.h"
#include "Workspace/HistorySource.h"

namespace pallix {

// The history screen's reads and actions on an open repository, which must
// outlive this object; each call hands back the repository's own operation.
class GitRepositoryHistorySource : public HistorySource {
public:
    // With a doctor, the history offers git's maintenance when it loads slowly.
    explicit GitRepositoryHistorySource(GitRepositoryProtocol& repository,
                                        std::shared_ptr<const RepositoryDoctor> doctor = {})
        : m_repository(repository), m_doctor(std::move(doctor))
    {
    }

    std::shared_ptr<CommitStream> logStream(std::optional<QString> branch) override;
    QCoro::Task<CommitInfo> commitDetail(QString sha) override;
    QCoro::Task<QList<FileDiff>> commitDiffs(QString sha) override;
    QCoro::Task<QStringList> treeFiles(QString sha) override;
    QCoro::Task<QStringList> commitIDs(QString base, QString tip) override;
    QCoro::Task<void> exportPatches(QStringList shas, QString file) override;
    QCoro::Task<void> exportFiles(QString sha, QString file) override;
    QCoro::Task<void> perform(HistoryAction action, HistoryActionInput input) override;
    QCoro::Task<bool> historyLoadsSlowly() override;
    QCoro::Task<void> speedUpHistory() override;

private:
    GitRepositoryProtocol& m_repository;
    std::shared_ptr<const RepositoryDoctor> m_doctor;
};

}  // namespace pallix
