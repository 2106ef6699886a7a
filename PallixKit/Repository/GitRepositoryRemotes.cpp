// Talking to remotes: fetch, pull, push, sync, tags and remote branches.
#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Repository/RevisionArgument.h"

#include <algorithm>

namespace pallix {

namespace {

// Builds the error for a refused remote name; for "upstrm" the message reads "There is no remote
// named 'upstrm'."
GitRepositoryError noSuchRemote(const QString& name)
{
    return GitRepositoryError::remoteOperationFailed(QStringLiteral("There is no remote named '") + name
                                                     + QStringLiteral("'."));
}

// Runs a remote name through the same check as a revision name, raising the noSuchRemote error
// when it is refused; each public method below calls it before it logs anything or starts git.
const QString& requireRemote(const QString& remote)
{
    return requireRevision(remote, &noSuchRemote);
}

// The callback is optional, so an empty one is skipped instead of called.
void report(const OperationProgress& progress, const QString& phase)
{
    if (progress)
        progress(phase);
}

// A full ref name leaves git no choice between a branch and a tag of the same name; "main" becomes
// "refs/heads/main".
QString headsRef(const QString& branch)
{
    return QStringLiteral("refs/heads/") + branch;
}

QStringList pullArguments(const std::optional<QString>& remote, const std::optional<QString>& branch,
                          PullStrategy strategy, const PullOptions& options)
{
    QStringList arguments{QStringLiteral("pull")};
    // Each strategy passes explicit flags, so the user's pull.rebase and pull.ff settings cannot
    // change which kind of pull runs; merge passes both --no-rebase and --ff.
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
        // A branch given with no remote is therefore dropped, and git pulls from the configured
        // upstream.
        if (branch)
            arguments << *branch;
    }
    return arguments;
}

QStringList currentBranchNameArguments()
{
    // Prints the short name of the checked-out branch followed by a newline, which callers trim.
    return {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")};
}

}  // namespace

QCoro::Task<void> GitRepository::fetch(std::optional<QString> remote, OperationProgress progress)
{
    // The name is checked before anything is logged or run; with no remote, no name is added and
    // git chooses which remote to fetch.
    if (remote)
        requireRemote(*remote);
    const QString target = remote.value_or(QStringLiteral("all remotes"));
    qCInfo(lcGitRepository, "Fetching %s in %s", qUtf8Printable(target), logName().constData());
    report(progress, QStringLiteral("Fetching ") + target);
    // --prune also drops remote-tracking refs whose branches no longer exist on the remote.
    QStringList arguments{QStringLiteral("fetch"), QStringLiteral("--prune")};
    if (remote)
        arguments << *remote;
    co_await m_shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Fetch complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::fastForwardBranch(QString localBranch, QString remote, QString remoteBranch)
{
    // All three names are checked before git runs, so a refused name starts nothing.
    requireRevision(localBranch, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    requireRevision(remoteBranch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Fast-forwarding %s from %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    // The refspec has no leading '+', so git updates the local branch only as a fast-forward; for
    // localBranch "main", remote "origin" and remoteBranch "dev" the arguments are "fetch origin
    // refs/heads/dev:refs/heads/main".
    const QStringList arguments{QStringLiteral("fetch"), remote,
                                headsRef(remoteBranch) + QLatin1Char(':') + headsRef(localBranch)};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::pull(std::optional<QString> remote, std::optional<QString> branch,
                                      PullStrategy strategy, PullOptions options, OperationProgress progress)
{
    if (remote)
        requireRemote(*remote);
    if (branch)
        requireRevision(*branch, &GitRepositoryError::branchNotFound);
    // Only a label for the log and the progress text; with no remote, pullArguments adds nothing
    // and git picks the upstream.
    const QString source = remote.value_or(QStringLiteral("upstream"));
    qCInfo(lcGitRepository, "Pulling (%s) from %s in %s", qUtf8Printable(pullStrategyName(strategy)),
           qUtf8Printable(source), logName().constData());
    report(progress, QStringLiteral("Pulling from ") + source);
    // A pull that stopped on a conflict leaves a merge or rebase in progress.
    co_await runThenRedetect(pullArguments(remote, branch, strategy, options), QStringLiteral("pull"));
    qCInfo(lcGitRepository, "Pull complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::pull(std::optional<QString> remote, PullStrategy strategy, OperationProgress progress)
{
    // Forwards with no branch and default PullOptions, so this is the full overload with those
    // values.
    co_await pull(std::move(remote), std::nullopt, strategy, PullOptions(), std::move(progress));
}

QCoro::Task<void> GitRepository::push(QString remote, QString branch, bool forceWithLease, bool setUpstream,
                                      PushOptions options, OperationProgress progress)
{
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
    // recurseSubmodules is optional: the flag is added only when a mode is set, and
    // submodulePushModeValue gives the text after '='.
    if (options.recurseSubmodules)
        arguments << QStringLiteral("--recurse-submodules=") + submodulePushModeValue(*options.recurseSubmodules);
    if (options.skipHooks)
        arguments << QStringLiteral("--no-verify");
    // HEAD is pushed rather than a local branch by name, so the checked-out commit lands on the
    // remote branch; for branch "main" the last argument is "HEAD:refs/heads/main".
    arguments << remote << QStringLiteral("HEAD:") + headsRef(branch);
    co_await m_shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::push(std::optional<QString> remote, bool forceWithLease, bool setUpstream,
                                      OperationProgress progress)
{
    if (remote)
        requireRemote(*remote);
    const GitShell shell = m_shell;
    qCInfo(lcGitRepository, "Pushing%s to %s in %s", forceWithLease ? " --force-with-lease" : "",
           qUtf8Printable(remote.value_or(QStringLiteral("default"))), logName().constData());
    report(progress, QStringLiteral("Pushing to ") + remote.value_or(QStringLiteral("the upstream")));
    QStringList arguments{QStringLiteral("push")};
    if (forceWithLease)
        arguments << QStringLiteral("--force-with-lease");
    if (setUpstream) {
        // The branch name is read only when an upstream is to be set, since -u needs a remote and
        // a branch to record.
        const ShellResult name = co_await shell.runChecked(currentBranchNameArguments());
        // With no remote given, "origin" is used; on branch "main" the arguments end "-u origin
        // main".
        arguments << QStringLiteral("-u") << remote.value_or(QStringLiteral("origin"))
                  << name.stdoutText().trimmed();
    } else if (remote) {
        // With neither setUpstream nor a remote, push gets no destination and git uses its
        // configured defaults.
        arguments << *remote;
    }
    co_await shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::pushBranch(QString localBranch, QString remote, QString remoteBranch,
                                            bool setUpstream)
{
    requireRevision(localBranch, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    requireRevision(remoteBranch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Pushing %s to %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    QStringList arguments{QStringLiteral("push")};
    if (setUpstream)
        arguments << QStringLiteral("-u");
    // Both sides are full branch refs; pushing local "feature" to remote branch "review" gives
    // "refs/heads/feature:refs/heads/review".
    arguments << remote << headsRef(localBranch) + QLatin1Char(':') + headsRef(remoteBranch);
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::publishCurrentBranch(QString remote)
{
    requireRemote(remote);
    const GitShell shell = m_shell;
    // The branch is read from git rather than passed in, and its trailing newline is trimmed off.
    const ShellResult name = co_await shell.runChecked(currentBranchNameArguments());
    const QString branch = name.stdoutText().trimmed();
    qCInfo(lcGitRepository, "Publishing %s to %s in %s", qUtf8Printable(branch), qUtf8Printable(remote),
           logName().constData());
    // The same branch name is used on both sides, and -u records the remote branch as the
    // upstream, so the branch has one afterwards.
    const QStringList arguments{QStringLiteral("push"), QStringLiteral("-u"), remote,
                                headsRef(branch) + QLatin1Char(':') + headsRef(branch)};
    co_await shell.runChecked(arguments);
}

// Pull first, so that the push that follows is a fast-forward; push only what
// the upstream lacks. A branch that has no upstream yet has nothing to pull.
QCoro::Task<void> GitRepository::sync(QString remote, PullStrategy strategy, OperationProgress progress)
{
    requireRemote(remote);
    qCInfo(lcGitRepository, "Syncing with %s in %s", qUtf8Printable(remote), logName().constData());
    // An empty result is taken as a branch with no upstream.
    const std::optional<AheadBehind> tracking = co_await aheadBehind();
    if (!tracking) {
        report(progress, QStringLiteral("Publishing to ") + remote);
        co_await publishCurrentBranch(remote);
    } else {
        // The pull names no remote, so it goes to the branch's upstream; the remote argument is
        // only used when publishing.
        co_await pull(std::nullopt, strategy, progress);
        // Counted again after the pull, since a merge or rebase changes how far the branch is
        // ahead.
        const std::optional<AheadBehind> pulled = co_await aheadBehind();
        // With ahead 0 nothing is pushed; with ahead 2 a plain push runs, without force or -u, to
        // git's default destination.
        if (pulled && pulled->ahead > 0)
            co_await push(std::nullopt, false, false, progress);
    }
    qCInfo(lcGitRepository, "Sync complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::pushTag(QString name, QString remote)
{
    requireRevision(name, &GitRepositoryError::tagNotFound);
    requireRemote(remote);
    qCInfo(lcGitRepository, "Pushing tag '%s' to %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    // The refs/tags/ prefix makes git push the tag even when a branch has the same name.
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("refs/tags/") + name};
    co_await m_shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Tag push complete in %s", logName().constData());
}

QCoro::Task<void> GitRepository::pushAllTags(QString remote)
{
    requireRemote(remote);
    qCInfo(lcGitRepository, "Pushing all tags to %s in %s", qUtf8Printable(remote), logName().constData());
    // --tags pushes every ref under refs/tags to the remote.
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("--tags")};
    co_await m_shell.runChecked(arguments);
    qCInfo(lcGitRepository, "All tags pushed in %s", logName().constData());
}

QCoro::Task<void> GitRepository::deleteRemoteBranch(QString name, QString remote)
{
    requireRevision(name, &GitRepositoryError::branchNotFound);
    requireRemote(remote);
    qCInfo(lcGitRepository, "Deleting %s on %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    // Only the remote's branch is deleted; a local branch of the same name is left in place.
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("--delete"), name};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<std::optional<QString>> GitRepository::remoteDefaultBranch(QString remote)
{
    requireRemote(remote);
    // For remote "origin" this asks what refs/remotes/origin/HEAD points to, which git prints as
    // "origin/main"; --quiet keeps git silent when that ref is not symbolic.
    const QStringList arguments{QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("--short"),
                                QStringLiteral("refs/remotes/") + remote + QStringLiteral("/HEAD")};
    // run rather than runChecked: a failure becomes an empty result instead of an error.
    const ShellResult result = co_await m_shell.run(arguments);
    const QString name = result.stdoutText().trimmed();
    const QString prefix = remote + QLatin1Char('/');
    // The remote's prefix is cut off: "origin/main" gives "main", while a failed run, output under
    // another prefix or a bare "origin/" gives no name.
    if (!result.succeeded() || !name.startsWith(prefix) || name.size() == prefix.size())
        co_return std::nullopt;
    co_return name.mid(prefix.size());
}

QCoro::Task<bool> GitRepository::remoteBranchExists(QString remote, QString branch)
{
    requireRemote(remote);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    // Looks only at the local remote-tracking ref, so the answer is as fresh as the last fetch;
    // --verify --quiet makes a missing ref a silent non-zero exit.
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + branch};
    const ShellResult result = co_await m_shell.run(arguments);
    co_return result.succeeded();
}

QCoro::Task<bool> GitRepository::branchExistsOnServer(QString remote, QString branch)
{
    requireRemote(remote);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    // Unlike remoteBranchExists, this asks the server itself; with --exit-code, ls-remote exits
    // non-zero when no head matches, which returns false.
    const QStringList arguments{QStringLiteral("ls-remote"), QStringLiteral("--exit-code"), QStringLiteral("--heads"),
                                remote, branch};
    const ShellResult result = co_await m_shell.run(arguments);
    if (!result.succeeded())
        co_return false;
    // The pattern also matches the end of longer names ("feature/main" for
    // "main"): only the branch itself counts.
    const QString wanted = QLatin1Char('\t') + headsRef(branch);
    // Each output line is an object id, a tab and a ref name; for branch "main" the line must end
    // with "\trefs/heads/main".
    const QStringList lines = result.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    co_return std::any_of(lines.cbegin(), lines.cend(), [&wanted](const QString& line) {
        return line.endsWith(wanted);
    });
}

QCoro::Task<PullStrategy> GitRepository::defaultPullStrategy()
{
    // Only pull.ff is read: "only" gives fastForwardOnly, and any other value, or none at all,
    // since git config --get exits non-zero for an unset key, gives merge.
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("pull.ff")};
    const ShellResult result = co_await m_shell.run(arguments);
    if (result.succeeded() && result.stdoutText().trimmed() == QLatin1String("only"))
        co_return PullStrategy::fastForwardOnly;
    co_return PullStrategy::merge;
}

}  // namespace pallix
