#include "Repository/AreaCommands.h"

#include "Repository/FailureKeeping.h"

namespace pallix {

QCoro::Task<void> AreaCommands::runThenRedetect(GitArgs arguments, QString operation,
                                                Environment environment) const
{
    const auto alive = keepAlive();
    const KeptFailure failure = co_await runKeepingFailure(shell(), std::move(arguments), std::move(environment));
    co_await head().redetectStateAfter(operation);
    failure.rethrowIfAny();
}

}  // namespace pallix
