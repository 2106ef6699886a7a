// Stashing and snapshots: stash push|apply|pop|drop, snapshot.
#include "Commands.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

namespace pallix::cli {

namespace {

const char stashUsage[] = "stash push [-m MESSAGE] [--include-untracked] [PATH...] | stash apply|pop|drop [N]";

// N of "stash apply N"; stash 0 when it is left out.
int stashIndexArgument(CliContext& context)
{
    const std::optional<QString> text = context.takePositional();
    if (!text)
        return 0;
    bool ok = false;
    const int index = text->toInt(&ok);
    if (!ok || index < 0)
        throw UsageError(QStringLiteral("A stash is named by its number, not '") + *text + QStringLiteral("'."));
    return index;
}

QCoro::Task<int> stashPush(CliContext& context)
{
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QString());
    const bool includeUntracked =
        context.takeFlag(QStringLiteral("--include-untracked")) | context.takeFlag(QStringLiteral("-u"));
    QStringList paths;
    while (const std::optional<QString> path = context.takePositional())
        paths.append(*path);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->stashCreate(message, includeUntracked, paths);
    if (context.json())
        context.printJson(QJsonObject{{QStringLiteral("operation"), QStringLiteral("push")}});
    else
        context.print(QStringLiteral("Stashed."));
    co_return 0;
}

QCoro::Task<int> stashOnEntry(CliContext& context, QString operation)
{
    const int index = stashIndexArgument(context);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    if (operation == QLatin1String("drop"))
        co_await repository->stashDrop(index);
    else
        co_await repository->stashApply(index, operation == QLatin1String("pop"));
    const QString stash = QStringLiteral("stash@{%1}").arg(index);
    if (context.json()) {
        context.printJson(QJsonObject{{QStringLiteral("operation"), operation}, {QStringLiteral("stash"), stash}});
    } else {
        const QString done = operation == QLatin1String("apply") ? QStringLiteral("Applied")
                             : operation == QLatin1String("pop") ? QStringLiteral("Popped")
                                                                  : QStringLiteral("Dropped");
        context.print(done + QLatin1Char(' ') + stash + QLatin1Char('.'));
    }
    co_return 0;
}

}  // namespace

QCoro::Task<int> stashCommand(CliContext& context)
{
    const QString operation = context.takePositional().value_or(QString());
    if (operation == QLatin1String("push"))
        return stashPush(context);
    if (operation == QLatin1String("apply") || operation == QLatin1String("pop") || operation == QLatin1String("drop"))
        return stashOnEntry(context, operation);
    throw UsageError(QStringLiteral("usage: pallix-cli ") + QString::fromLatin1(stashUsage));
}

QCoro::Task<int> snapshotCommand(CliContext& context)
{
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QStringLiteral("Snapshot"));
    const bool includeUntracked =
        context.takeFlag(QStringLiteral("--include-untracked")) | context.takeFlag(QStringLiteral("-u"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const std::optional<QString> sha = co_await repository->saveSnapshot(message, includeUntracked);
    if (context.json()) {
        QJsonObject object;
        if (sha)
            object.insert(QStringLiteral("sha"), *sha);
        context.printJson(object);
    } else {
        context.print(sha ? QStringLiteral("Snapshot saved as stash@{0} (") + *sha + QStringLiteral(").")
                          : QStringLiteral("Nothing to save."));
    }
    co_return 0;
}

}  // namespace pallix::cli
