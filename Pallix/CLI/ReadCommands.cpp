// Commands that read a repository and print what the facade returns.
#include "Commands.h"
#include "JsonArrayPrinter.h"
#include "RecordOutput.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

#include <algorithm>

namespace pallix::cli {

namespace {

// The whole body of a command that takes no arguments and prints one read.
// `area` picks the feature area's commands, `read` the reading among them.
template <typename Area, typename Value>
QCoro::Task<int> printRead(CliContext& context, Area& (GitRepository::*area)(), QCoro::Task<Value> (Area::*read)())
{
    // `area` picks the feature area from the repository and `read` picks a member of that area
    // returning Task<Value>. For example, branchesCommand passes &GitRepository::branch and
    // &BranchCommands::branches. printValue must accept Value.
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // `commands` is a reference into the repository. The unique_ptr in this coroutine frame keeps
    // the repository alive across the await below.
    Area& commands = (repository.get()->*area)();
    printValue(context, co_await (commands.*read)());
    co_return 0;
}

}  // namespace

QCoro::Task<int> statusCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->workingTree().status());
    // A status slow enough to suggest stale stat data refreshed the index in
    // the background; the next one is fast once that is done.
    co_await repository->workingTree().indexRefreshSettled();
    co_return 0;
}

namespace {

// The commits of HEAD's log from `skip` on, at most `maxCount`, as JSON
// written while git lists them: one read of the history, whose commits are
// printed and let go a batch at a time, so a full history never sits in
// memory. They are the commits the paged read gives for an unchanged
// repository.
QCoro::Task<void> printLogStreamed(CliContext& context, GitRepository& repository, int maxCount, int skip)
{
    // The number of commits asked of the stream at a time. At most this many are held between
    // printing and release.
    constexpr int batchSize = 1000;
    const std::shared_ptr<CommitStream> stream = repository.history().logStream(std::nullopt);
    JsonArrayPrinter printer(context);
    // The counters are qsizetype so that they compare with batch.size() without conversion.
    qsizetype toSkip = skip;
    qsizetype left = maxCount;
    // The loop stops once maxCount commits are printed, the stream reports it is finished, or a
    // batch comes back empty. With maxCount 0, no batch is read at all.
    while (left > 0 && !stream->isFinished()) {
        const QList<CommitInfo> batch = co_await stream->next(batchSize);
        if (batch.isEmpty())
            break;
        // Skipping can span batches. With skip 1500, the first batch is skipped whole (toSkip
        // drops to 500). In the second batch, printing starts at index 500.
        const qsizetype skipped = std::min(toSkip, batch.size());
        toSkip -= skipped;
        // Each commit is written straight to JSON text with appendJson, and `left` counts down per
        // commit. The inner loop can end mid-batch, which also ends the outer loop.
        for (qsizetype i = skipped; i < batch.size() && left > 0; ++i, --left)
            printer.addWritten([&commit = batch[i]](QByteArray& out) { appendJson(out, commit); });
    }
    // git need not list the rest.
    stream->stop();
    // Closes the JSON array after the stream has been stopped.
    printer.finish();
}

}  // namespace

QCoro::Task<int> logCommand(CliContext& context)
{
    // --max defaults to 100 commits and --skip to 0.
    const int maxCount = context.takeIntOption(QStringLiteral("--max")).value_or(100);
    const int skip = context.takeIntOption(QStringLiteral("--skip")).value_or(0);
    const std::optional<QString> branch = context.takeOption(QStringLiteral("--branch"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Only JSON output without --branch is streamed. Text output, or a named branch, uses the
    // paged history().log read, which returns the whole page before printing.
    if (context.json() && !branch) {
        co_await printLogStreamed(context, *repository, maxCount, skip);
        co_return 0;
    }
    printValue(context, co_await repository->history().log(maxCount, skip, branch));
    co_return 0;
}

QCoro::Task<int> showCommand(CliContext& context)
{
    const QString sha = requireArgument(context, "show SHA");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->history().commitDetail(sha));
    co_return 0;
}

QCoro::Task<int> branchesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::branch, &BranchCommands::branches);
}

QCoro::Task<int> remoteBranchesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::branch, &BranchCommands::remoteBranches);
}

QCoro::Task<int> tagsCommand(CliContext& context)
{
    return printRead(context, &GitRepository::tag, &TagCommands::tags);
}

QCoro::Task<int> remotesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::remote, &RemoteCommands::remotes);
}

QCoro::Task<int> stashesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::stash, &StashCommands::stashes);
}

QCoro::Task<int> reflogCommand(CliContext& context)
{
    const int maxCount = context.takeIntOption(QStringLiteral("--max")).value_or(100);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->history().reflog(maxCount));
    co_return 0;
}

QCoro::Task<int> worktreesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::worktree, &WorktreeCommands::worktrees);
}

QCoro::Task<int> submodulesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::submodule, &SubmoduleCommands::submodules);
}

QCoro::Task<int> trackedFilesCommand(CliContext& context)
{
    return printRead(context, &GitRepository::workingTree, &WorkingTreeCommands::listTrackedFiles);
}

QCoro::Task<int> stateCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    // This is the only open in these commands that passes UpstreamCounting::on. The branch object
    // printed in JSON carries ahead and behind fields.
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context, UpstreamCounting::on);
    const std::optional<BranchInfo>& branch = repository->currentBranch();
    const RepositoryState state = repository->repositoryState();
    if (context.json()) {
        QJsonObject object{{QStringLiteral("repositoryState"), repositoryStateName(state)}};
        if (branch)
            object.insert(QStringLiteral("currentBranch"), toJson(*branch));
        context.printJson(object);
    } else {
        // Without a current branch, the branch row has empty name and SHA columns, and the JSON
        // leaves out "currentBranch".
        const QList<QStringList> rows{
            {QStringLiteral("branch"), branch ? branch->name : QString(), branch ? branch->targetSHA : QString()},
            {QStringLiteral("state"), repositoryStateDisplayName(state)},
        };
        context.print(alignedColumns(rows));
    }
    co_return 0;
}

QCoro::Task<int> aheadBehindCommand(CliContext& context)
{
    const std::optional<QString> base = context.takeOption(QStringLiteral("--base"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Without --base, the current branch is compared with its upstream. nullopt is turned into an
    // error rather than printed as zero counts.
    if (!base) {
        const std::optional<AheadBehind> counts = co_await repository->branch().aheadBehind();
        if (!counts)
            throw CliError(QStringLiteral("The current branch has no upstream."));
        printDone(context, QStringLiteral("ahead %1, behind %2").arg(counts->ahead).arg(counts->behind),
                  toJson(*counts));
        co_return 0;
    }

    // With --base the result is a hash per branch name. QHash order is unspecified, so the names
    // are sorted for stable output: "dev" is printed before "feature".
    const QHash<QString, AheadBehind> counts = co_await repository->branch().aheadBehind(*base);
    QStringList names = counts.keys();
    std::sort(names.begin(), names.end());
    QJsonArray array;
    QList<QStringList> rows;
    for (const QString& name : std::as_const(names)) {
        const AheadBehind& pair = counts[name];
        QJsonObject object = toJson(pair);
        object.insert(QStringLiteral("name"), name);
        array.append(object);
        rows.append({name, QStringLiteral("ahead %1").arg(pair.ahead), QStringLiteral("behind %1").arg(pair.behind)});
    }
    // JSON prints the array even when it is empty. Text prints nothing when no branch was counted.
    if (context.json())
        context.printJson(array);
    else if (!rows.isEmpty())
        context.print(alignedColumns(rows));
    co_return 0;
}

QCoro::Task<int> compareCommand(CliContext& context)
{
    // The two calls take positionals in order: first BASE, then COMPARE. Either call complains
    // with the same usage text.
    const QString base = requireArgument(context, "compare BASE COMPARE");
    const QString compare = requireArgument(context, "compare BASE COMPARE");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->history().compareBranches(base, compare));
    co_return 0;
}

}  // namespace pallix::cli
