// Talking to remotes: fetch, fast-forward, pull, push, publish, sync, tags.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Services/AutoFetchScheduler.h"

#include <QCoro/QCoroSignal>

namespace pallix::cli {

namespace {

const char pullUsage[] = "pull [REMOTE [BRANCH]] [--merge|--rebase|--ff-only] [--verify-signatures] [--no-verify]";
const char pushUsage[] = "push [REMOTE] [--force] [-u] | push REMOTE --branch B [--force] [-u] "
                         "[--recurse-submodules check|on-demand] [--no-verify] | push REMOTE --local L [--branch B] "
                         "[-u] | push REMOTE --delete B";
const char fastForwardUsage[] = "fast-forward BRANCH [--remote R] [--from REMOTE_BRANCH]";
const char pushTagUsage[] = "push-tag NAME [--remote R]";
const char remoteBranchUsage[] = "remote-branch-exists BRANCH [--remote R] [--server]";

// Takes `--remote` out of the arguments and falls back to "origin" when it is absent. Callers do
// this before `requireArgument` and `expectNoMoreArguments`, so the option and its value are not
// read as the positional argument or flagged as extra.
QString remoteOption(CliContext& context)
{
    return context.takeOption(QStringLiteral("--remote")).value_or(QStringLiteral("origin"));
}

// --merge, --rebase or --ff-only, if one is given.
std::optional<PullStrategy> takeStrategy(CliContext& context)
{
    // All three flags are taken before they are checked, so none is left behind for
    // `expectNoMoreArguments`. The sum counts how many were given: "--merge --rebase" gives 2 and
    // is refused, and a single flag gives 1.
    const bool merge = context.takeFlag(QStringLiteral("--merge"));
    const bool rebase = context.takeFlag(QStringLiteral("--rebase"));
    const bool fastForwardOnly = context.takeFlag(QStringLiteral("--ff-only"));
    if (int(merge) + int(rebase) + int(fastForwardOnly) > 1)
        throw UsageError(QStringLiteral("Choose one of --merge, --rebase and --ff-only."));
    if (merge)
        return PullStrategy::merge;
    if (rebase)
        return PullStrategy::rebase;
    if (fastForwardOnly)
        return PullStrategy::fastForwardOnly;
    return std::nullopt;
}

// The strategy asked for, else the one "pull.ff" makes the default.
QCoro::Task<PullStrategy> chosenStrategy(std::optional<PullStrategy> asked, GitRepository& repository)
{
    // An explicit flag wins without reading the repository's configuration.
    if (asked)
        co_return *asked;
    const PullStrategy configured = co_await repository.remote().defaultPullStrategy();
    co_return configured;
}

// An absent option gives nullopt, so the push options keep their default. Any value other than
// "check" or "on-demand" is a usage error.
std::optional<SubmodulePushMode> takeSubmoduleMode(CliContext& context)
{
    const std::optional<QString> mode = context.takeOption(QStringLiteral("--recurse-submodules"));
    if (!mode)
        return std::nullopt;
    if (*mode == QLatin1String("check"))
        return SubmodulePushMode::check;
    if (*mode == QLatin1String("on-demand"))
        return SubmodulePushMode::onDemand;
    throw UsageError(QStringLiteral("--recurse-submodules takes check or on-demand."));
}

// Takes the object by value and returns it with "repositoryState" added. Callers invoke it after
// the operation has finished, so the field reports the state the pull or sync left behind, for
// example a merge stopped by conflicts.
QJsonObject stateFields(const GitRepository& repository, QJsonObject object)
{
    object.insert(QStringLiteral("repositoryState"), repositoryStateName(repository.repositoryState()));
    return object;
}

}  // namespace

QCoro::Task<int> fetchCommand(CliContext& context)
{
    // An optional remote: without one, `fetch` gets nullopt, the JSON has no "remote" key, and the
    // message names the default remote.
    const std::optional<QString> remote = context.takePositional();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().fetch(remote, {});
    QJsonObject object = operation("fetch");
    if (remote)
        object.insert(QStringLiteral("remote"), *remote);
    printDone(context, QStringLiteral("Fetched %1.").arg(remote.value_or(QStringLiteral("the default remote"))),
              object);
    co_return 0;
}

QCoro::Task<int> fastForwardCommand(CliContext& context)
{
    const QString remote = remoteOption(context);
    // Options are taken before the branch positional, so "--from X" can appear before or after
    // BRANCH.
    const std::optional<QString> from = context.takeOption(QStringLiteral("--from"));
    const QString branch = requireArgument(context, fastForwardUsage);
    context.expectNoMoreArguments();
    // With no `--from`, the remote branch has the local branch's name. For example, "fast-forward
    // main --from dev" moves main to origin/dev, and "fast-forward main" moves it to origin/main.
    const QString remoteBranch = from.value_or(branch);
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().fastForwardBranch(branch, remote, remoteBranch);
    printDone(context, QStringLiteral("Fast-forwarded %1 to %2/%3.").arg(branch, remote, remoteBranch),
              operation("fast-forward", {{"branch", branch}, {"remote", remote}, {"remoteBranch", remoteBranch}}));
    co_return 0;
}

QCoro::Task<int> pullCommand(CliContext& context)
{
    PullOptions options;
    options.verifySignatures = context.takeFlag(QStringLiteral("--verify-signatures"));
    options.skipHooks = context.takeFlag(QStringLiteral("--no-verify"));
    const std::optional<PullStrategy> asked = takeStrategy(context);
    // The first positional is always the remote, so a branch can only be named after a remote.
    const std::optional<QString> remote = context.takePositional();
    const std::optional<QString> branch = context.takePositional();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const PullStrategy strategy = co_await chosenStrategy(asked, *repository);
    // The longer `pull` overload is used only when a branch is named or an option differs from a
    // default-constructed PullOptions. A plain "pull" or "pull REMOTE" goes through the shorter
    // overload.
    if (branch || options != PullOptions())
        co_await repository->remote().pull(remote, branch, strategy, options, {});
    else
        co_await repository->remote().pull(remote, strategy, {});
    QJsonObject object = operation("pull", {{"strategy", pullStrategyName(strategy)}});
    if (remote)
        object.insert(QStringLiteral("remote"), *remote);
    if (branch)
        object.insert(QStringLiteral("branch"), *branch);
    printDone(context, QStringLiteral("Pulled (%1).").arg(pullStrategyName(strategy)),
              stateFields(*repository, object));
    co_return 0;
}

QCoro::Task<int> pushCommand(CliContext& context)
{
    const bool force = context.takeFlag(QStringLiteral("--force"));
    // The bitwise `|` runs both `takeFlag` calls, so "-u" and "--set-upstream" are both consumed.
    // With `||`, a second spelling would stay behind after the first and trip
    // `expectNoMoreArguments`.
    const bool setUpstream = context.takeFlag(QStringLiteral("-u")) | context.takeFlag(QStringLiteral("--set-upstream"));
    PushOptions options;
    options.recurseSubmodules = takeSubmoduleMode(context);
    options.skipHooks = context.takeFlag(QStringLiteral("--no-verify"));
    const std::optional<QString> branch = context.takeOption(QStringLiteral("--branch"));
    const std::optional<QString> local = context.takeOption(QStringLiteral("--local"));
    const std::optional<QString> deleted = context.takeOption(QStringLiteral("--delete"));
    const std::optional<QString> remote = context.takePositional();
    context.expectNoMoreArguments();
    // Enforces these rules. `--branch`, `--local` and `--delete` each need REMOTE. `--delete`
    // excludes `--local` and `--branch`. `--local` excludes `--force` and the push options. The
    // push options (`--recurse-submodules`, `--no-verify`) are accepted only together with
    // `--branch`, so "push --no-verify" is a usage error.
    const bool needsRemote = branch || local || deleted;
    if ((needsRemote && !remote) || (local && deleted) || (branch && deleted)
        || (local && (force || options != PushOptions())) || (!branch && !local && options != PushOptions()))
        throw usageError(pushUsage);

    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    QJsonObject object = operation("push");
    QString done;
    // The branches are tried in this order: `--delete`, `--local`, `--branch`, then a plain push.
    // `*remote` is dereferenced only in the first three, which the check above makes require
    // REMOTE.
    if (deleted) {
        co_await repository->remote().deleteRemoteBranch(*deleted, *remote);
        object.insert(QStringLiteral("deleted"), *deleted);
        done = QStringLiteral("Deleted %1 on %2.").arg(*deleted, *remote);
    } else if (local) {
        // The remote branch defaults to the local name. For example, "push origin --local feature
        // --branch review" pushes feature to origin/review, and without `--branch` it pushes to
        // origin/feature.
        const QString target = branch.value_or(*local);
        co_await repository->remote().pushBranch(*local, *remote, target, setUpstream);
        object.insert(QStringLiteral("local"), *local);
        object.insert(QStringLiteral("branch"), target);
        done = QStringLiteral("Pushed %1 to %2/%3.").arg(*local, *remote, target);
    } else if (branch) {
        // Only this path receives `options`, since the usage check allows non-default push options
        // only here.
        co_await repository->remote().push(*remote, *branch, force, setUpstream, options, {});
        object.insert(QStringLiteral("branch"), *branch);
        done = QStringLiteral("Pushed to %1/%2.").arg(*remote, *branch);
    } else {
        // REMOTE may be absent here; nullopt is passed through, and the message then names the
        // upstream.
        co_await repository->remote().push(remote, force, setUpstream, {});
        done = QStringLiteral("Pushed to %1.").arg(remote.value_or(QStringLiteral("the upstream")));
    }
    // Added after the branches so that every form reports the remote when one was given.
    if (remote)
        object.insert(QStringLiteral("remote"), *remote);
    printDone(context, done, object);
    co_return 0;
}

QCoro::Task<int> publishCommand(CliContext& context)
{
    // The remote defaults to "origin" when no positional is given.
    const QString remote = context.takePositional().value_or(QStringLiteral("origin"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().publishCurrentBranch(remote);
    printDone(context, QStringLiteral("Published to %1.").arg(remote),
              operation("publish", {{"remote", remote}}));
    co_return 0;
}

QCoro::Task<int> syncCommand(CliContext& context)
{
    // Strategy resolution is the same as in pull: an explicit flag, otherwise the configured
    // default. The JSON reports the strategy that was actually used.
    const std::optional<PullStrategy> asked = takeStrategy(context);
    const QString remote = context.takePositional().value_or(QStringLiteral("origin"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const PullStrategy strategy = co_await chosenStrategy(asked, *repository);
    co_await repository->remote().sync(remote, strategy, {});
    printDone(context, QStringLiteral("Synced with %1.").arg(remote),
              stateFields(*repository,
                          operation("sync", {{"remote", remote}, {"strategy", pullStrategyName(strategy)}})));
    co_return 0;
}

QCoro::Task<int> pushTagCommand(CliContext& context)
{
    // Taken before the tag name for the same reason as in fast-forward.
    const QString remote = remoteOption(context);
    const QString name = requireArgument(context, pushTagUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->tag().pushTag(name, remote);
    printDone(context, QStringLiteral("Pushed tag %1 to %2.").arg(name, remote),
              operation("push-tag", {{"name", name}, {"remote", remote}}));
    co_return 0;
}

QCoro::Task<int> pushTagsCommand(CliContext& context)
{
    const QString remote = remoteOption(context);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->tag().pushAllTags(remote);
    printDone(context, QStringLiteral("Pushed all tags to %1.").arg(remote),
              operation("push-tags", {{"remote", remote}}));
    co_return 0;
}

QCoro::Task<int> remoteHeadCommand(CliContext& context)
{
    const QString remote = context.takePositional().value_or(QStringLiteral("origin"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // A remote may have no known default branch. In that case the text output is an empty string,
    // the JSON has only "remote", and the exit code is still 0.
    const std::optional<QString> branch = co_await repository->remote().remoteDefaultBranch(remote);
    QJsonObject object{{QStringLiteral("remote"), remote}};
    if (branch)
        object.insert(QStringLiteral("defaultBranch"), *branch);
    printDone(context, branch.value_or(QString()), object);
    co_return 0;
}

QCoro::Task<int> remoteBranchExistsCommand(CliContext& context)
{
    const QString remote = remoteOption(context);
    // `--server` selects `branchExistsOnServer` instead of `remoteBranchExists`; the output format
    // is the same either way.
    const bool server = context.takeFlag(QStringLiteral("--server"));
    const QString branch = requireArgument(context, remoteBranchUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    bool exists = false;
    if (server)
        exists = co_await repository->remote().branchExistsOnServer(remote, branch);
    else
        exists = co_await repository->remote().remoteBranchExists(remote, branch);
    // Prints "yes" or "no" and exits 0 in both cases, so callers read the answer from the output,
    // not from the exit status.
    printDone(context, exists ? QStringLiteral("yes") : QStringLiteral("no"),
              QJsonObject{{QStringLiteral("remote"), remote},
                          {QStringLiteral("branch"), branch},
                          {QStringLiteral("exists"), exists}});
    co_return 0;
}

QCoro::Task<int> pullStrategyCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Prints the same default that `chosenStrategy` falls back on when pull or sync is given no
    // strategy flag.
    const PullStrategy strategy = co_await repository->remote().defaultPullStrategy();
    const QString name = pullStrategyName(strategy);
    printDone(context, name, QJsonObject{{QStringLiteral("strategy"), name}});
    co_return 0;
}

}  // namespace pallix::cli

namespace pallix::cli {

// One round of the automatic fetch, and the status bar's text after it:
// `--after SECONDS` reads the text as it would be that long after the fetch.
QCoro::Task<int> autoFetchCommand(CliContext& context)
{
    const bool once = context.takeFlag(QStringLiteral("--once"));
    // `--after` defaults to 0, which reports the status text as it is right now.
    const int after = context.takeIntOption(QStringLiteral("--after")).value_or(0);
    context.expectNoMoreArguments();
    // Held as a shared_ptr so that the fetch callback can keep its own copy, which keeps the
    // repository alive as long as the scheduler can still call it.
    const std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    AutoFetchScheduler scheduler([repository] { return repository->remote().fetch(std::nullopt, {}); },
                                 repository->displayName(), CliServices::instance().defaults());
    // Reports a failed round by throwing a CliError, which ends the command. Otherwise it computes
    // the seconds since the last fetch plus `--after`. For example, a fetch 5 s ago with "--after
    // 600" gives `statusText(605)`.
    const auto printStatus = [&context, &scheduler, after] {
        if (scheduler.lastFetchError())
            throw CliError(*scheduler.lastFetchError());
        const qint64 elapsed = scheduler.lastFetchDate()->secsTo(QDateTime::currentDateTimeUtc()) + after;
        context.print(AutoFetchScheduler::statusText(elapsed));
    };
    // The first round runs immediately, independent of the scheduler's timer, and its status is
    // printed before `--once` is checked.
    co_await scheduler.fetchNow();
    printStatus();
    if (once)
        co_return 0;
    // Goes on as the application would, until it is stopped.
    scheduler.start();
    // This loop has no exit: it prints the status after every `fetched` signal until the process
    // is stopped or a failed fetch throws out of `printStatus`.
    for (;;) {
        co_await qCoro(&scheduler, &AutoFetchScheduler::fetched);
        printStatus();
    }
}

}  // namespace pallix::cli
