// Changing refs and settings: branch, checkout, tag, remote, config.
#include "Commands.h"
#include "RecordJson.h"
#include "RecordTable.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

#include <algorithm>

namespace pallix::cli {

namespace {

// Each family's usage text is handed to requireArgument and to runSubCommand.
const char branchUsage[] = "branch create NAME [--from REV] [--checkout] [--track] | delete NAME [--force] | "
                           "rename OLD NEW | upstream NAME (UPSTREAM | --unset)";
const char tagUsage[] = "tag create NAME [--at REV] [-m MESSAGE] [--sign] | delete NAME | push NAME [--remote R]";
const char remoteUsage[] = "remote add NAME URL | set-url NAME URL | remove NAME";
const char configUsage[] = "config get KEY | set KEY VALUE | unset KEY | branches KEY";

// Options and flags are taken out of the context before the name is read, and
// expectNoMoreArguments runs before the repository is opened. So every check on the command line
// comes before any repository work.
QCoro::Task<int> branchCreate(CliContext& context)
{
    // Without --from, std::nullopt goes to createBranch.
    const std::optional<QString> from = context.takeOption(QStringLiteral("--from"));
    const bool checkout = context.takeFlag(QStringLiteral("--checkout"));
    const bool track = context.takeFlag(QStringLiteral("--track"));
    const QString name = requireArgument(context, branchUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->branch().createBranch(name, from, checkout, track);
    // The JSON operation reports the name and whether the branch was checked out; --from and
    // --track are not reported.
    printDone(context, QStringLiteral("Created branch %1.").arg(name),
              operation("branch-create", {{"name", name}, {"checkedOut", checkout}}));
    co_return 0;
}

QCoro::Task<int> branchDelete(CliContext& context)
{
    // --force is taken before the name and passed straight to deleteBranch.
    const bool force = context.takeFlag(QStringLiteral("--force"));
    const QString name = requireArgument(context, branchUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->branch().deleteBranch(name, force);
    printDone(context, QStringLiteral("Deleted branch %1.").arg(name), operation("branch-delete", {{"name", name}}));
    co_return 0;
}

QCoro::Task<int> branchRename(CliContext& context)
{
    // The two positional arguments are read in order: the current name first, then the new one.
    const QString oldName = requireArgument(context, branchUsage);
    const QString newName = requireArgument(context, branchUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->branch().renameBranch(oldName, newName);
    printDone(context, QStringLiteral("Renamed branch %1 to %2.").arg(oldName, newName),
              operation("branch-rename", {{"oldName", oldName}, {"newName", newName}}));
    co_return 0;
}

QCoro::Task<int> branchUpstream(CliContext& context)
{
    // --unset is taken first. With it, only the name is required, and any further word is left for
    // expectNoMoreArguments.
    const bool unset = context.takeFlag(QStringLiteral("--unset"));
    const QString name = requireArgument(context, branchUsage);
    // Without --unset, UPSTREAM is required; with it, no second argument is read.
    const std::optional<QString> upstream = unset ? std::nullopt : std::optional(requireArgument(context, branchUsage));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Only setting an upstream puts an "upstream" key in the JSON operation; unsetting reports the
    // name alone.
    if (upstream) {
        co_await repository->branch().setUpstream(name, *upstream);
        printDone(context, QStringLiteral("%1 now tracks %2.").arg(name, *upstream),
                  operation("branch-upstream", {{"name", name}, {"upstream", *upstream}}));
    } else {
        co_await repository->branch().unsetUpstream(name);
        printDone(context, QStringLiteral("%1 tracks nothing now.").arg(name),
                  operation("branch-upstream", {{"name", name}}));
    }
    co_return 0;
}

// runSubCommand picks an entry by the subcommand word that follows "branch".
constexpr SubCommand branchCommands[] = {
    {"create", &branchCreate},
    {"delete", &branchDelete},
    {"rename", &branchRename},
    {"upstream", &branchUpstream},
};

QCoro::Task<int> tagCreate(CliContext& context)
{
    // With no --at, the target is "HEAD", and that literal is what the JSON operation reports.
    const QString target = context.takeOption(QStringLiteral("--at")).value_or(QStringLiteral("HEAD"));
    // With no -m, an empty message goes to createTag.
    const QString message = context.takeOption(QStringLiteral("-m")).value_or(QString());
    const bool sign = context.takeFlag(QStringLiteral("--sign"));
    const QString name = requireArgument(context, tagUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->tag().createTag(name, target, message, sign);
    printDone(context, QStringLiteral("Created tag %1.").arg(name),
              operation("tag-create", {{"name", name}, {"target", target}}));
    co_return 0;
}

QCoro::Task<int> tagDelete(CliContext& context)
{
    const QString name = requireArgument(context, tagUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->tag().deleteTag(name);
    printDone(context, QStringLiteral("Deleted tag %1.").arg(name), operation("tag-delete", {{"name", name}}));
    co_return 0;
}

// "tag push" is the push-tag command under the tag family's name.
constexpr SubCommand tagCommands[] = {
    {"create", &tagCreate},
    {"delete", &tagDelete},
    {"push", &pushTagCommand},
};

// The name comes first, then the URL.
QCoro::Task<int> remoteAdd(CliContext& context)
{
    const QString name = requireArgument(context, remoteUsage);
    const QString url = requireArgument(context, remoteUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().addRemote(name, url);
    printDone(context, QStringLiteral("Added remote %1.").arg(name),
              operation("remote-add", {{"name", name}, {"url", url}}));
    co_return 0;
}

// The remote is named first, then its new URL; both appear in the printed line and in the JSON
// operation.
QCoro::Task<int> remoteSetURL(CliContext& context)
{
    const QString name = requireArgument(context, remoteUsage);
    const QString url = requireArgument(context, remoteUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().setRemoteURL(name, url);
    printDone(context, QStringLiteral("Remote %1 now points at %2.").arg(name, url),
              operation("remote-set-url", {{"name", name}, {"url", url}}));
    co_return 0;
}

QCoro::Task<int> remoteRemove(CliContext& context)
{
    const QString name = requireArgument(context, remoteUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->remote().removeRemote(name);
    printDone(context, QStringLiteral("Removed remote %1.").arg(name), operation("remote-remove", {{"name", name}}));
    co_return 0;
}

constexpr SubCommand remoteCommands[] = {
    {"add", &remoteAdd},
    {"set-url", &remoteSetURL},
    {"remove", &remoteRemove},
};

// Like "git config --get": the value, or nothing and exit 1 when the key is not set.
QCoro::Task<int> configGet(CliContext& context)
{
    // With --json, an object with "key" is always printed, and "value" is added only when the key
    // is set. In plain mode an unset key prints nothing. Either way, the exit code is 1 when the
    // key is unset.
    const QString key = requireArgument(context, configUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const std::optional<QString> value = co_await repository->config().configValue(key);
    if (context.json()) {
        QJsonObject object{{QStringLiteral("key"), key}};
        if (value)
            object.insert(QStringLiteral("value"), *value);
        context.printJson(object);
    } else if (value) {
        context.print(*value);
    }
    co_return value ? 0 : 1;
}

QCoro::Task<int> configSet(CliContext& context)
{
    const QString key = requireArgument(context, configUsage);
    const QString value = requireArgument(context, configUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->config().setConfigValue(key, value);
    printDone(context, QStringLiteral("Set %1.").arg(key), operation("config-set", {{"key", key}, {"value", value}}));
    co_return 0;
}

QCoro::Task<int> configUnset(CliContext& context)
{
    const QString key = requireArgument(context, configUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->config().unsetConfigValue(key);
    printDone(context, QStringLiteral("Unset %1.").arg(key), operation("config-unset", {{"key", key}}));
    co_return 0;
}

// branch.<name>.KEY of every branch: {"branch": "value"}, or "branch  value" lines.
QCoro::Task<int> configBranches(CliContext& context)
{
    // The keys are sorted, so the output order does not depend on QHash iteration order.
    const QString key = requireArgument(context, configUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QHash<QString, QString> values = co_await repository->config().branchConfigValues(key);
    QStringList branches = values.keys();
    std::sort(branches.begin(), branches.end());
    QJsonObject object;
    QList<QStringList> rows;
    for (const QString& branch : std::as_const(branches)) {
        // The JSON object and the rows are both filled in one loop, and only one of them is
        // printed. With no matches, --json prints an empty object and plain mode prints nothing.
        object.insert(branch, values[branch]);
        rows.append({branch, values[branch]});
    }
    if (context.json())
        context.printJson(object);
    else if (!rows.isEmpty())
        context.print(alignedColumns(rows));
    co_return 0;
}

constexpr SubCommand configCommands[] = {
    {"get", &configGet},
    {"set", &configSet},
    {"unset", &configUnset},
    {"branches", &configBranches},
};

}  // namespace

// Hands the words after "branch" to the subcommand table; tag, remote and config below do the same
// with their own tables.
QCoro::Task<int> branchCommand(CliContext& context)
{
    return runSubCommand(context, branchCommands, branchUsage);
}

// A remote-tracking branch ("origin/feature") is checked out as its local branch.
QCoro::Task<int> checkoutCommand(CliContext& context)
{
    // Exactly one argument, the branch, is accepted.
    const QString branch = requireArgument(context, "checkout BRANCH");
    context.expectNoMoreArguments();
    // The new branch is printed with its counts.
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context, UpstreamCounting::on);
    co_await repository->branch().checkout(branch);
    // The current branch is read only after the checkout has finished, so it shows the new state.
    const std::optional<BranchInfo>& current = repository->currentBranch();
    if (context.json()) {
        // When there is no current branch, --json prints an empty object.
        context.printJson(current ? toJson(*current) : QJsonObject());
    } else if (current && current->isLocal) {
        context.print(QStringLiteral("On branch %1.").arg(current->name));
    } else {
        context.print(QStringLiteral("HEAD is now at %1.").arg(current ? current->targetSHA.left(7) : QString()));
    }
    co_return 0;
}

QCoro::Task<int> tagCommand(CliContext& context)
{
    return runSubCommand(context, tagCommands, tagUsage);
}

QCoro::Task<int> remoteCommand(CliContext& context)
{
    return runSubCommand(context, remoteCommands, remoteUsage);
}

QCoro::Task<int> configCommand(CliContext& context)
{
    return runSubCommand(context, configCommands, configUsage);
}

}  // namespace pallix::cli
