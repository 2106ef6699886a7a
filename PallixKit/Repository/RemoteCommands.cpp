// Remotes and talking to them: fetch, pull, push, publish and sync, and
// remote branches.
#include "Repository/RemoteCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"
#include "Repository/RevisionArgument.h"

#include <algorithm>
#include <vector>

namespace pallix {

namespace {

GitRepositoryError noSuchRemote(const QString& name)
{
    return GitRepositoryError::remoteOperationFailed(QStringLiteral("There is no remote named '") + name
                                                     + QStringLiteral("'."));
}

const QString& requireRemote(const QString& remote)
{
    return requireRevision(remote, &noSuchRemote);
}

void report(const OperationProgress& progress, const QString& phase)
{
    if (progress)
        progress(phase);
}

QString headsRef(const QString& branch)
{
    return QStringLiteral("refs/heads/") + branch;
}

QStringList pullArguments(const std::optional<QString>& remote, const std::optional<QString>& branch,
                          PullStrategy strategy, const PullOptions& options)
{
    QStringList arguments{QStringLiteral("pull")};
    switch (strategy) {
    case PullStrategy::merge:
        arguments << QStringLiteral("--no-rebase") << QStringLiteral("--ff");
        break;
    case PullStrategy::rebase:
        arguments << QStringLiteral("--rebase");
        break;
    case PullStrategy::fastForwardOnly:
        arguments << QStringLiteral("--ff-only");
        break;
    }
    if (options.verifySignatures)
        arguments << QStringLiteral("--verify-signatures");
    if (options.skipHooks)
        arguments << QStringLiteral("--no-verify");
    // Git takes a branch only after the remote it comes from.
    if (remote) {
        arguments << *remote;
        if (branch)
            arguments << *branch;
    }
    return arguments;
}

QStringList currentBranchNameArguments()
{
    return {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")};
}

}  // namespace

QCoro::Task<QList<RemoteInfo>> RemoteCommands::remotes()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(RemoteParser::arguments());
    co_return RemoteParser::parse(result.stdoutData);
}

QCoro::Task<void> RemoteCommands::addRemote(QString name, QString url)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("addRemote"));
    qCInfo(lcGitRepository, "Adding remote %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("add"), name, url};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::setRemoteURL(QString name, QString url)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("setRemoteURL"));
    qCInfo(lcGitRepository, "Changing the URL of remote %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("set-url"), name, url};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::removeRemote(QString name)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("removeRemote"));
    qCInfo(lcGitRepository, "Removing remote %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("remove"), name};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::fetch(std::optional<QString> remote, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("fetch"));
    if (remote)
        requireRemote(*remote);
    const QString target = remote.value_or(QStringLiteral("all remotes"));
    qCInfo(lcGitRepository, "Fetching %s in %s", qUtf8Printable(target), logName().constData());
    report(progress, QStringLiteral("Fetching ") + target);
    QStringList arguments{QStringLiteral("fetch"), QStringLiteral("--prune")};
    if (remote)
        arguments << *remote;
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Fetch complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::fastForwardBranch(QString localBranch, QString remote, QString remoteBranch)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("fastForwardBranch"));
    requireRevision(localBranch, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    requireRevision(remoteBranch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Fast-forwarding %s from %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    const QStringList arguments{QStringLiteral("fetch"), remote,
                                headsRef(remoteBranch) + QLatin1Char(':') + headsRef(localBranch)};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::pull(std::optional<QString> remote, std::optional<QString> branch,
                                      PullStrategy strategy, PullOptions options, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pull"));
    if (remote)
        requireRemote(*remote);
    if (branch)
        requireRevision(*branch, &GitRepositoryError::branchNotFound);
    const QString source = remote.value_or(QStringLiteral("upstream"));
    qCInfo(lcGitRepository, "Pulling (%s) from %s in %s", qUtf8Printable(pullStrategyName(strategy)),
           qUtf8Printable(source), logName().constData());
    report(progress, QStringLiteral("Pulling from ") + source);
    // A pull that stopped on a conflict leaves a merge or rebase in progress.
    co_await runThenRedetect(pullArguments(remote, branch, strategy, options), QStringLiteral("pull"));
    qCInfo(lcGitRepository, "Pull complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::pull(std::optional<QString> remote, PullStrategy strategy, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pull"));
    co_await pull(std::move(remote), std::nullopt, strategy, PullOptions(), std::move(progress));
}

QCoro::Task<void> RemoteCommands::push(QString remote, QString branch, bool forceWithLease, bool setUpstream,
                                      PushOptions options, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("push"));
    requireRemote(remote);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Pushing to %s/%s in %s", qUtf8Printable(remote), qUtf8Printable(branch),
           logName().constData());
    report(progress, QStringLiteral("Pushing to ") + remote);
    QStringList arguments{QStringLiteral("push")};
    if (forceWithLease)
        arguments << QStringLiteral("--force-with-lease");
    if (setUpstream)
        arguments << QStringLiteral("-u");
    if (options.recurseSubmodules)
        arguments << QStringLiteral("--recurse-submodules=") + submodulePushModeValue(*options.recurseSubmodules);
    if (options.skipHooks)
        arguments << QStringLiteral("--no-verify");
    arguments << remote << QStringLiteral("HEAD:") + headsRef(branch);
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::push(std::optional<QString> remote, bool forceWithLease, bool setUpstream,
                                      OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("push"));
    if (remote)
        requireRemote(*remote);
    const GitShell shell = context().shell;
    qCInfo(lcGitRepository, "Pushing%s to %s in %s", forceWithLease ? " --force-with-lease" : "",
           qUtf8Printable(remote.value_or(QStringLiteral("default"))), logName().constData());
    report(progress, QStringLiteral("Pushing to ") + remote.value_or(QStringLiteral("the upstream")));
    QStringList arguments{QStringLiteral("push")};
    if (forceWithLease)
        arguments << QStringLiteral("--force-with-lease");
    if (setUpstream) {
        const ShellResult name = co_await shell.runChecked(currentBranchNameArguments());
        arguments << QStringLiteral("-u") << remote.value_or(QStringLiteral("origin"))
                  << name.stdoutText().trimmed();
    } else if (remote) {
        arguments << *remote;
    }
    co_await shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::pushBranch(QString localBranch, QString remote, QString remoteBranch,
                                            bool setUpstream)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushBranch"));
    requireRevision(localBranch, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    requireRevision(remoteBranch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Pushing %s to %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    QStringList arguments{QStringLiteral("push")};
    if (setUpstream)
        arguments << QStringLiteral("-u");
    arguments << remote << headsRef(localBranch) + QLatin1Char(':') + headsRef(remoteBranch);
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::publishCurrentBranch(QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("publishCurrentBranch"));
    requireRemote(remote);
    const GitShell shell = context().shell;
    const ShellResult name = co_await shell.runChecked(currentBranchNameArguments());
    const QString branch = name.stdoutText().trimmed();
    qCInfo(lcGitRepository, "Publishing %s to %s in %s", qUtf8Printable(branch), qUtf8Printable(remote),
           logName().constData());
    const QStringList arguments{QStringLiteral("push"), QStringLiteral("-u"), remote,
                                headsRef(branch) + QLatin1Char(':') + headsRef(branch)};
    co_await shell.runChecked(arguments);
}

// Pull first, so that the push that follows is a fast-forward; push only what
// the upstream lacks. A branch that has no upstream yet has nothing to pull.
QCoro::Task<void> RemoteCommands::sync(QString remote, PullStrategy strategy, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("sync"));
    requireRemote(remote);
    qCInfo(lcGitRepository, "Syncing with %s in %s", qUtf8Printable(remote), logName().constData());
    const std::optional<AheadBehind> tracking = co_await RepositoryHead::readUpstreamCounts(shell());
    if (!tracking) {
        report(progress, QStringLiteral("Publishing to ") + remote);
        co_await publishCurrentBranch(remote);
    } else {
        co_await pull(std::nullopt, strategy, progress);
        const std::optional<AheadBehind> pulled = co_await RepositoryHead::readUpstreamCounts(shell());
        if (pulled && pulled->ahead > 0)
            co_await push(std::nullopt, false, false, progress);
    }
    qCInfo(lcGitRepository, "Sync complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::deleteRemoteBranch(QString name, QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("deleteRemoteBranch"));
    requireRevision(name, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    qCInfo(lcGitRepository, "Deleting %s on %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("--delete"), name};
    co_await shell().runChecked(arguments);
}

QCoro::Task<std::optional<QString>> RemoteCommands::remoteDefaultBranch(QString remote)
{
    const auto alive = keepAlive();
    requireRemote(remote);
    const QStringList arguments{QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("--short"),
                                QStringLiteral("refs/remotes/") + remote + QStringLiteral("/HEAD")};
    const ShellResult result = co_await shell().run(arguments);
    const QString name = result.stdoutText().trimmed();
    const QString prefix = remote + QLatin1Char('/');
    if (!result.succeeded() || !name.startsWith(prefix) || name.size() == prefix.size())
        co_return std::nullopt;
    co_return name.mid(prefix.size());
}

QCoro::Task<bool> RemoteCommands::remoteBranchExists(QString remote, QString branch)
{
    const auto alive = keepAlive();
    requireRemote(remote);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + branch};
    const ShellResult result = co_await shell().run(arguments);
    co_return result.succeeded();
}

QCoro::Task<bool> RemoteCommands::branchExistsOnServer(QString remote, QString branch)
{
    const auto alive = keepAlive();
    requireRemote(remote);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    const QStringList arguments{QStringLiteral("ls-remote"), QStringLiteral("--exit-code"), QStringLiteral("--heads"),
                                remote, branch};
    const ShellResult result = co_await shell().run(arguments);
    if (!result.succeeded())
        co_return false;
    // The pattern also matches the end of longer names ("feature/main" for
    // "main"): only the branch itself counts.
    const QString wanted = QLatin1Char('\t') + headsRef(branch);
    const QStringList lines = result.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    co_return std::any_of(lines.cbegin(), lines.cend(), [&wanted](const QString& line) {
        return line.endsWith(wanted);
    });
}

QCoro::Task<PullStrategy> RemoteCommands::defaultPullStrategy()
{
    const auto alive = keepAlive();
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("pull.ff")};
    const ShellResult result = co_await shell().run(arguments);
    if (result.succeeded() && result.stdoutText().trimmed() == QLatin1String("only"))
        co_return PullStrategy::fastForwardOnly;
    co_return PullStrategy::merge;
}

}  // namespace pallix
