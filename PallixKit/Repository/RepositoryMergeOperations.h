#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pallix {

// Operations that can leave the repository in the middle of something
// (merge, rebase, cherry-pick, revert, bisect), and continuing or abandoning
// it. Each re-detects the repository state when git is done, also when git
// stopped on a conflict.
class RepositoryMergeOperations {
public:
    virtual ~RepositoryMergeOperations() = default;

    virtual QCoro::Task<void> merge(QString branch) = 0;
    virtual QCoro::Task<void> abortMerge() = 0;
    virtual QCoro::Task<void> rebase(QString onto) = 0;
    virtual QCoro::Task<void> abortRebase() = 0;
    virtual QCoro::Task<void> continueRebase() = 0;
    virtual QCoro::Task<void> cherryPick(QString commit) = 0;
    virtual QCoro::Task<void> abortCherryPick() = 0;
    virtual QCoro::Task<void> revert(QString commit) = 0;
    virtual QCoro::Task<void> abortRevert() = 0;

    // Continues or aborts whatever merge, rebase, cherry-pick or revert is in
    // progress (an abort also ends a bisect); does nothing when none is.
    virtual QCoro::Task<void> continueOperation() = 0;
    virtual QCoro::Task<void> abortOperation() = 0;

    virtual QCoro::Task<void> bisectStart() = 0;
    // Marks `commit`, or HEAD when none is given.
    virtual QCoro::Task<void> bisectBad(std::optional<QString> commit) = 0;
    virtual QCoro::Task<void> bisectGood(std::optional<QString> commit) = 0;
    virtual QCoro::Task<void> bisectReset() = 0;
    // Git's record of the bisect so far; empty when none is running.
    virtual QCoro::Task<QString> bisectLog() = 0;
};

}  // namespace pallix
