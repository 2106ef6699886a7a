#include "Repository/AreaCommands.h"

#include "Git/GitRepositoryError.h"
#include "Process/Interruption.h"
#include "Repository/FailureKeeping.h"
#include "Repository/OperationJournal.h"

namespace pallix {

QCoro::Task<void> AreaCommands::runThenRedetect(GitArgs arguments, QString operation,
                                                Environment environment) const
{
    const auto alive = keepAlive();
    const KeptFailure failure = co_await runKeepingFailure(shell(), std::move(arguments), std::move(environment));
    co_await head().redetectStateAfter(operation);
    failure.rethrowIfAny();
}

QString AreaCommands::currentBranchName() const
{
    const std::optional<BranchInfo>& branch = head().currentBranch();
    return branch && branch->isLocal ? branch->name : QString();
}

QCoro::Task<void> AreaCommands::runRollingBackOnInterruption(GitArgs arguments, QString operation) const
{
    const auto alive = keepAlive();
    if (Interruption::isRequested())
        throw GitRepositoryError::interrupted();
    OperationJournal journal(context());
    co_await journal.begin(operation, currentBranchName(), std::nullopt);
    const KeptFailure failure = co_await runKeepingFailure(shell(), std::move(arguments));
    bool putBack = false;
    if (Interruption::isRequested())
        putBack = co_await journal.rollBack();
    else
        co_await journal.end();
    co_await head().redetectStateAfter(operation);
    if (putBack)
        throw GitRepositoryError::interrupted();
    failure.rethrowIfAny();
}

}  // namespace pallix
