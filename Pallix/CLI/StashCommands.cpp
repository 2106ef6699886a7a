// Stashing and snapshots: stash push|apply|pop|drop, snapshot.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

namespace pallix::cli {

namespace {

const char stashUsage[] = "stash push [-m MESSAGE] [--include-untracked] [PATH...] | stash apply|pop|drop [N]";

// N of "stash apply N"; stash 0 when it is left out.
int stashIndexArgument(CliContext& context)
{
    // The label is passed to `takeIntPositional`; an absent N means stash 0.
    return context.takeIntPositional(QStringLiteral("A stash")).value_or(0);
}

QCoro::Task<int> stashPush(CliContext& context)
{
    // Without `-m`, an empty message is passed on.
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QString());
    // The bitwise `|` consumes both spellings, as in push's "-u" handling.
    const bool includeUntracked =
        context.takeFlag(QStringLiteral("--include-untracked")) | context.takeFlag(QStringLiteral("-u"));
    // Every remaining positional is a path to limit the stash to; none means no paths are passed.
    const QStringList paths = context.takePositionals();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->stash().stashCreate(message, includeUntracked, paths);
    printDone(context, QStringLiteral("Stashed."), operation("push"));
    co_return 0;
}

// "stash apply|pop|drop [N]": `name` is the sub-command, `done` the verb that reports it.
QCoro::Task<int> stashOnEntry(CliContext& context, const char* name, const char* done)
{
    const int index = stashIndexArgument(context);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Dispatches on the sub-command name: "drop" drops the entry, while "apply" and "pop" both
    // apply it, with the pop flag true only for "pop".
    if (qstrcmp(name, "drop") == 0)
        co_await repository->stash().stashDrop(index);
    else
        co_await repository->stash().stashApply(index, qstrcmp(name, "pop") == 0);
    // The reference in git's form, for example index 2 gives "stash@{2}"; it is used in both the
    // message and the JSON.
    const QString stash = QStringLiteral("stash@{%1}").arg(index);
    printDone(context, QString::fromLatin1(done) + QLatin1Char(' ') + stash + QLatin1Char('.'),
              operation(name, {{"stash", stash}}));
    co_return 0;
}

QCoro::Task<int> stashApply(CliContext& context)
{
    // Returns the helper's task instead of awaiting it, so `name` and `done` must be string
    // literals that outlive the call.
    return stashOnEntry(context, "apply", "Applied");
}

QCoro::Task<int> stashPop(CliContext& context)
{
    return stashOnEntry(context, "pop", "Popped");
}

QCoro::Task<int> stashDrop(CliContext& context)
{
    return stashOnEntry(context, "drop", "Dropped");
}

// The table `runSubCommand` dispatches on by the first word after "stash".
constexpr SubCommand stashCommands[] = {
    {"push", &stashPush},
    {"apply", &stashApply},
    {"pop", &stashPop},
    {"drop", &stashDrop},
};

}  // namespace

QCoro::Task<int> stashCommand(CliContext& context)
{
    return runSubCommand(context, stashCommands, stashUsage);
}

QCoro::Task<int> snapshotCommand(CliContext& context)
{
    // The message defaults to "Snapshot" when `-m` is not given.
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QStringLiteral("Snapshot"));
    const bool includeUntracked =
        context.takeFlag(QStringLiteral("--include-untracked")) | context.takeFlag(QStringLiteral("-u"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // nullopt means there was nothing to save. The JSON is then empty, the text says "Nothing to
    // save.", and the exit code is still 0.
    const std::optional<QString> sha = co_await repository->stash().saveSnapshot(message, includeUntracked);
    QJsonObject object;
    if (sha)
        object.insert(QStringLiteral("sha"), *sha);
    printDone(context,
              sha ? QStringLiteral("Snapshot saved as stash@{0} (") + *sha + QStringLiteral(").")
                  : QStringLiteral("Nothing to save."),
              object);
    co_return 0;
}

}  // namespace pallix::cli
