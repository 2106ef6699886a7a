// Remotes and talking to them: fetch, pull, push, publish and sync, and
// remote branches.
#include "Repository/RemoteCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Git/RemoteURLConfig.h"
#include "Parsers/ConfigParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"

#include <algorithm>
#include <vector>

namespace pallix {

namespace {

// Passed as the error factory wherever a remote name is checked. Example: "up" gives "There is no
// remote named 'up'.".
GitRepositoryError noSuchRemote(const QString& name)
{
    return GitRepositoryError::remoteOperationFailed(QStringLiteral("There is no remote named '") + name
                                                     + QStringLiteral("'."));
}

void report(const OperationProgress& progress, const QString& phase)
{
    // An OperationProgress holding no callback is skipped, so callers may pass an empty one.
    if (progress)
        progress(phase);
}

QString headsRef(const QString& branch)
{
    // Does no checking: "main" becomes "refs/heads/main". Callers pass names that were already
    // checked or that were read from git.
    return QStringLiteral("refs/heads/") + branch;
}

// The full name of a branch named from outside.
QString checkedHeadsRef(const QString& branch)
{
    // The name is checked first, with branchNotFound as the error to raise, and only then
    // prefixed.
    return headsRef(GitArgs::checkedRevision(branch, &GitRepositoryError::branchNotFound));
}

GitArgs pullArguments(const std::optional<QString>& remote, const std::optional<QString>& branch,
                      PullStrategy strategy, const PullOptions& options)
{
    // Arguments go in the order: strategy flags, optional flags, remote, branch. Example: remote
    // "origin", branch "main", rebase and verifySignatures give pull --rebase --verify-signatures
    // origin main.
    GitArgs arguments({QStringLiteral("pull")});
    switch (strategy) {
    case PullStrategy::merge:
        // --no-rebase and --ff spell the merge out on the command line, so it does not depend on
        // how pull is configured.
        arguments.add({QStringLiteral("--no-rebase"), QStringLiteral("--ff")});
        break;
    case PullStrategy::rebase:
        arguments.add(QStringLiteral("--rebase"));
        break;
    case PullStrategy::fastForwardOnly:
        arguments.add(QStringLiteral("--ff-only"));
        break;
    }
    arguments.addIf(options.verifySignatures, QStringLiteral("--verify-signatures"));
    arguments.addIf(options.skipHooks, QStringLiteral("--no-verify"));
    if (remote)
        arguments.revision(*remote, &noSuchRemote);
    // Git takes a branch only after the remote it comes from; one named
    // without a remote is left out, but refused all the same.
    if (remote && branch)
        arguments.revision(*branch, &GitRepositoryError::branchNotFound);
    else if (branch)
        GitArgs::checkedRevision(*branch, &GitRepositoryError::branchNotFound);
    return arguments;
}

// The current branch's name from its full ref name ("HEAD" when detached).
QCoro::Task<QString> currentBranchNameOf(GitShell shell)
{
    // run rather than runChecked, so a failing git run does not throw here; the name is taken from
    // whatever stdout holds.
    const ShellResult result = co_await shell.run(RemoteURLConfig::currentBranchArguments());
    co_return RemoteURLConfig::currentBranchName(result.stdoutData);
}

}  // namespace

QCoro::Task<QList<RemoteInfo>> RemoteCommands::remotes()
{
    // Held until the coroutine ends, across each co_await; every command below starts the same
    // way.
    const auto alive = keepAlive();
    // The arguments come from RemoteParser itself, so the output is in the form parse expects.
    const ShellResult result = co_await shell().runChecked(RemoteParser::arguments());
    co_return RemoteParser::parse(result.stdoutData);
}

QCoro::Task<void> RemoteCommands::addRemote(QString name, QString url)
{
    const auto alive = keepAlive();
    // Held across the git run, and named after the operation.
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
    // --prune also drops remote-tracking branches whose branch is gone on the remote.
    GitArgs arguments({QStringLiteral("fetch"), QStringLiteral("--prune")});
    // Without a remote git would fetch only the current branch's; every
    // remote is what is asked for (the automatic fetch, a toolbar Fetch).
    if (remote)
        arguments.revision(*remote, &noSuchRemote);
    else
        arguments.add(QStringLiteral("--all"));
    // Used only for the log line and the progress text.
    const QString target = remote.value_or(QStringLiteral("all remotes"));
    qCInfo(lcGitRepository, "Fetching %s in %s", qUtf8Printable(target), logName().constData());
    report(progress, QStringLiteral("Fetching ") + target);
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Fetch complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::fastForwardBranch(QString localBranch, QString remote, QString remoteBranch)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("fastForwardBranch"));
    // The local name is checked first, so a bad one fails before the remote is looked at.
    const QString localRef = checkedHeadsRef(localBranch);
    GitArgs arguments({QStringLiteral("fetch")});
    // Example: remote "origin", remoteBranch "main", localBranch "dev" give fetch origin
    // refs/heads/main:refs/heads/dev. With no leading '+', git updates the local ref only when the
    // change is a fast-forward.
    arguments.revision(remote, &noSuchRemote).add(checkedHeadsRef(remoteBranch) + QLatin1Char(':') + localRef);
    // Both names also go through requireBranchName, after the arguments are built and before git
    // runs.
    co_await requireBranchName(localBranch);
    co_await requireBranchName(remoteBranch);
    qCInfo(lcGitRepository, "Fast-forwarding %s from %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::pull(std::optional<QString> remote, std::optional<QString> branch,
                                      PullStrategy strategy, PullOptions options, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pull"));
    // Built first, so that every name check happens before anything is awaited.
    const GitArgs arguments = pullArguments(remote, branch, strategy, options);
    // The branch is a refspec to git: "a:b" would write a local branch.
    if (remote && branch)
        co_await requireBranchName(*branch);
    // "upstream" is only a label for the log and progress text when no remote is given; nothing is
    // added to git's arguments.
    const QString source = remote.value_or(QStringLiteral("upstream"));
    qCInfo(lcGitRepository, "Pulling (%s) from %s in %s", qUtf8Printable(pullStrategyName(strategy)),
           qUtf8Printable(source), logName().constData());
    report(progress, QStringLiteral("Pulling from ") + source);
    // A pull that stopped on a conflict leaves a merge or rebase in progress;
    // one that we stopped does not.
    co_await runRollingBackOnInterruption(arguments, QStringLiteral("pull"));
    qCInfo(lcGitRepository, "Pull complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::pull(std::optional<QString> remote, PullStrategy strategy, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pull"));
    // Takes its own write scope and then enters the full overload, which opens another.
    co_await pull(std::move(remote), std::nullopt, strategy, PullOptions(), std::move(progress));
}

QCoro::Task<void> RemoteCommands::push(QString remote, QString branch, bool forceWithLease, bool setUpstream,
                                      PushOptions options, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("push"));
    GitArgs arguments({QStringLiteral("push")});
    // Example: remote "origin", branch "feature", forceWithLease and setUpstream give push
    // --force-with-lease -u origin HEAD:refs/heads/feature. Whatever is checked out is pushed
    // under that name on the remote.
    arguments.addIf(forceWithLease, QStringLiteral("--force-with-lease"));
    arguments.addIf(setUpstream, QStringLiteral("-u"));
    // The submodule mode is added only when the option is set; otherwise git's own setting
    // applies.
    if (options.recurseSubmodules)
        arguments.add(QStringLiteral("--recurse-submodules=") + submodulePushModeValue(*options.recurseSubmodules));
    arguments.addIf(options.skipHooks, QStringLiteral("--no-verify"));
    arguments.revision(remote, &noSuchRemote).add(QStringLiteral("HEAD:") + checkedHeadsRef(branch));
    co_await requireBranchName(branch);
    qCInfo(lcGitRepository, "Pushing to %s/%s in %s", qUtf8Printable(remote), qUtf8Printable(branch),
           logName().constData());
    report(progress, QStringLiteral("Pushing to ") + remote);
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::push(std::optional<QString> remote, bool forceWithLease, bool setUpstream,
                                      OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("push"));
    GitArgs arguments({QStringLiteral("push")});
    arguments.addIf(forceWithLease, QStringLiteral("--force-with-lease"));
    // -u needs a remote and a branch, so "origin" stands in when none is given, and the current
    // branch name is appended further down.
    if (setUpstream)
        arguments.add(QStringLiteral("-u")).revision(remote.value_or(QStringLiteral("origin")), &noSuchRemote);
    else if (remote)
        arguments.revision(*remote, &noSuchRemote);
    // Copied out of the context once, and used for both the branch-name read and the push.
    const GitShell shell = context().shell;
    qCInfo(lcGitRepository, "Pushing%s to %s in %s", forceWithLease ? " --force-with-lease" : "",
           qUtf8Printable(remote.value_or(QStringLiteral("default"))), logName().constData());
    report(progress, QStringLiteral("Pushing to ") + remote.value_or(QStringLiteral("the upstream")));
    if (setUpstream) {
        // Example: setUpstream with no remote, on branch "feature", gives push -u origin feature.
        arguments.add(co_await currentBranchNameOf(shell));
    }
    // Without setUpstream, only an optional remote follows, and git chooses what to push.
    co_await shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Push complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::pushBranch(QString localBranch, QString remote, QString remoteBranch,
                                            bool setUpstream)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushBranch"));
    const QString localRef = checkedHeadsRef(localBranch);
    GitArgs arguments({QStringLiteral("push")});
    // Example: local "feature", remote "origin", remote branch "feat", setUpstream give push -u
    // origin refs/heads/feature:refs/heads/feat.
    arguments.addIf(setUpstream, QStringLiteral("-u"))
        .revision(remote, &noSuchRemote)
        .add(localRef + QLatin1Char(':') + checkedHeadsRef(remoteBranch));
    co_await requireBranchName(localBranch);
    co_await requireBranchName(remoteBranch);
    qCInfo(lcGitRepository, "Pushing %s to %s/%s", qUtf8Printable(localBranch), qUtf8Printable(remote),
           qUtf8Printable(remoteBranch));
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> RemoteCommands::publishCurrentBranch(QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("publishCurrentBranch"));
    GitArgs arguments({QStringLiteral("push"), QStringLiteral("-u")});
    arguments.revision(remote, &noSuchRemote);
    const GitShell shell = context().shell;
    // The branch name comes from git itself rather than from outside, so it does not go through
    // requireBranchName.
    const QString branch = co_await currentBranchNameOf(shell);
    qCInfo(lcGitRepository, "Publishing %s to %s in %s", qUtf8Printable(branch), qUtf8Printable(remote),
           logName().constData());
    // Full names on both sides, so the remote gets a branch of the same name.
    arguments.add(headsRef(branch) + QLatin1Char(':') + headsRef(branch));
    co_await shell.runChecked(arguments);
}

// Pull first, so that the push that follows is a fast-forward; push only what
// the upstream lacks. A branch that has no upstream yet has nothing to pull.
QCoro::Task<void> RemoteCommands::sync(QString remote, PullStrategy strategy, OperationProgress progress)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("sync"));
    // Refused before anything runs: the remote reaches git only when the branch has no upstream yet.
    GitArgs::checkedRevision(remote, &noSuchRemote);
    qCInfo(lcGitRepository, "Syncing with %s in %s", qUtf8Printable(remote), logName().constData());
    const std::optional<AheadBehind> tracking = co_await RepositoryHead::readUpstreamCounts(shell());
    // No counts means no upstream. Publishing pushes with -u, so the next sync takes the other
    // path.
    if (!tracking) {
        report(progress, QStringLiteral("Publishing to ") + remote);
        co_await publishCurrentBranch(remote);
    } else {
        // No remote is passed, so git pulls from the branch's upstream, not from `remote`.
        co_await pull(std::nullopt, strategy, progress);
        // Re-read because the pull changes the counts. Example: 0 ahead and 4 behind become 0 and
        // 0, and nothing is pushed. 2 ahead and 0 behind stay 2 ahead, and a push follows.
        const std::optional<AheadBehind> pulled = co_await RepositoryHead::readUpstreamCounts(shell());
        // A failed read after the pull also skips the push.
        if (pulled && pulled->ahead > 0)
            co_await push(std::nullopt, false, false, progress);
    }
    qCInfo(lcGitRepository, "Sync complete in %s", logName().constData());
}

QCoro::Task<void> RemoteCommands::deleteRemoteBranch(QString name, QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("deleteRemoteBranch"));
    // By its full name: a short one is matched against every ref of the
    // remote, a tag of that name included.
    const QString branchRef = checkedHeadsRef(name);
    GitArgs arguments({QStringLiteral("push")});
    // Example: name "old", remote "origin" give push origin --delete refs/heads/old.
    arguments.revision(remote, &noSuchRemote).add({QStringLiteral("--delete"), branchRef});
    // The name is also passed to requireBranchName before git runs.
    co_await requireBranchName(name);
    qCInfo(lcGitRepository, "Deleting %s on %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    co_await shell().runChecked(arguments);
}

QCoro::Task<std::optional<QString>> RemoteCommands::remoteDefaultBranch(QString remote)
{
    const auto alive = keepAlive();
    // The full name, not git's short form, which gains a "remotes/" when a
    // local branch of the same name exists.
    const QStringList arguments{QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"),
                                QStringLiteral("refs/remotes/") + GitArgs::checkedRevision(remote, &noSuchRemote)
                                    + QStringLiteral("/HEAD")};
    // Not checked: a failure is an answer here (no default branch), and --quiet keeps a
    // non-symbolic ref from printing an error.
    const ShellResult result = co_await shell().run(arguments);
    const QString name = result.stdoutText().trimmed();
    // remote has already passed the check in the arguments above, so it is used as given.
    const QString prefix = QStringLiteral("refs/remotes/") + remote + QLatin1Char('/');
    // None when git failed, when HEAD points outside this remote's refs, or when nothing follows
    // the prefix. Example: "refs/remotes/origin/main" gives "main".
    if (!result.succeeded() || !name.startsWith(prefix) || name.size() == prefix.size())
        co_return std::nullopt;
    co_return name.mid(prefix.size());
}

QCoro::Task<bool> RemoteCommands::remoteBranchExists(QString remote, QString branch)
{
    const auto alive = keepAlive();
    // A local look at the remote-tracking ref, without contacting the server: for example
    // rev-parse --verify --quiet refs/remotes/origin/main.
    const QString remoteRefs = QStringLiteral("refs/remotes/") + GitArgs::checkedRevision(remote, &noSuchRemote);
    const QStringList arguments{
        QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
        remoteRefs + QLatin1Char('/') + GitArgs::checkedRevision(branch, &GitRepositoryError::branchNotFound)};
    const ShellResult result = co_await shell().run(arguments);
    // Only the exit code matters; the printed object name is ignored.
    co_return result.succeeded();
}

QCoro::Task<bool> RemoteCommands::branchExistsOnServer(QString remote, QString branch)
{
    const auto alive = keepAlive();
    // Contacts the server. Example: ls-remote --exit-code --heads origin main.
    GitArgs arguments({QStringLiteral("ls-remote"), QStringLiteral("--exit-code"), QStringLiteral("--heads")});
    arguments.revision(remote, &noSuchRemote).revision(branch, &GitRepositoryError::branchNotFound);
    const ShellResult result = co_await shell().run(arguments);
    // "--exit-code" makes 2 mean "no such branch"; anything else that is not
    // 0 is a remote that could not be asked, which is no answer.
    constexpr int noMatchingRef = 2;
    if (result.exitCode == noMatchingRef)
        co_return false;
    // Any other non-zero exit is thrown as a failure, not reported as false.
    if (!result.succeeded())
        throw GitShell::failureFor(QStringLiteral("ls-remote"), result);
    // The pattern also matches the end of longer names ("feature/main" for
    // "main"): only the branch itself counts.
    const QString wanted = QLatin1Char('\t') + headsRef(branch);
    // Each line reads "<object>\t<ref>". "abc\trefs/heads/feature/main" does not end with
    // "\trefs/heads/main", so only the exact branch matches.
    const QStringList lines = result.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    co_return std::any_of(lines.cbegin(), lines.cend(), [&wanted](const QString& line) {
        return line.endsWith(wanted);
    });
}

QCoro::Task<PullStrategy> RemoteCommands::defaultPullStrategy()
{
    const auto alive = keepAlive();
    // Only pull.ff is read, so pull.rebase never makes this return rebase.
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("pull.ff")};
    const ShellResult result = co_await shell().run(arguments);
    // Only "only" selects fast-forward; an unset key, any other value or a failed run gives merge.
    if (result.succeeded() && result.stdoutText().trimmed() == QLatin1String("only"))
        co_return PullStrategy::fastForwardOnly;
    co_return PullStrategy::merge;
}

}  // namespace pallix
