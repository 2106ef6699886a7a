#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryMergeOperations.h"

namespace pallix {

// Merge, rebase, cherry-pick, revert and bisect: the operations that can leave
// the repository in the middle of something, and continuing or abandoning it.
class MergeCommands : public AreaCommands, public RepositoryMergeOperations {
public:
    explicit MergeCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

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

private:
    // "<verb> --continue" and "<verb> --abort" of the merge, rebase,
    // cherry-pick or revert in progress.
    QCoro::Task<void> continueInProgress(QString verb);
    QCoro::Task<void> abortInProgress(QString verb);
    // "bisect good|bad [commit]".
    QCoro::Task<void> markBisect(QString mark, std::optional<QString> commit);
};

}  // namespace pallix
