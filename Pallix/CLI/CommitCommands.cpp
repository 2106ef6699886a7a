// commit: make a commit or amend the last one.
#include "Commands.h"
#include "RecordJson.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

namespace pallix::cli {

QCoro::Task<int> commitCommand(CliContext& context)
{
    // A missing or blank -m reaches the repository, which refuses it before git runs.
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QString());
    const QString body = context.takeOption(QStringLiteral("--body")).value_or(QString());
    const bool amend = context.takeFlag(QStringLiteral("--amend"));
    const bool sign = context.takeFlag(QStringLiteral("--sign"));
    const bool signOff = context.takeFlag(QStringLiteral("--signoff"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const CommitInfo commit = co_await repository->history().commit(message, body, amend, sign, signOff);
    const QString branch = repository->currentBranch() ? repository->currentBranch()->name : QStringLiteral("HEAD");
    printDone(context, QStringLiteral("[%1 %2] %3").arg(branch, commit.id.left(7), commit.summary), toJson(commit));
    co_return 0;
}

}  // namespace pallix::cli
