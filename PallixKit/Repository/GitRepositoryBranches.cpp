// Changing refs: branches, tags, remotes, and the repository's configuration.
#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"
#include "Repository/RevisionArgument.h"

namespace pallix {

namespace {

// git's own check of a name typed by the user; its refusal ("'a..b' is not a
// valid branch name") becomes the failure, before anything is created. A name
// starting with "-" is refused here too.
QStringList branchNameCheckArguments(const QString& name)
{
    return {QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name};
}

// With --verify and --quiet, git exits zero only when the reference resolves and prints no
// complaint otherwise, so callers only look at whether the run succeeded.
QStringList refProbeArguments(const QString& ref)
{
    return {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), ref};
}

// Exit 5: the key was not set.
constexpr int configKeyNotSet = 5;

}  // namespace

// The `from` revision and then the new name are checked before anything is created, so a bad name
// or start point fails without leaving a branch behind. With name "feature", from
// "origin/feature", checkout and track set, the arguments come out as "checkout -b feature --track
// origin/feature".
QCoro::Task<void> GitRepository::createBranch(QString name, std::optional<QString> from, bool checkout, bool track)
{
    if (from)
        requireRevision(*from, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Creating branch %s in %s", qUtf8Printable(name), logName().constData());
    co_await m_shell.runChecked(branchNameCheckArguments(name));

    QStringList arguments;
    if (checkout)
        arguments = QStringList{QStringLiteral("checkout"), QStringLiteral("-b"), name};
    else
        arguments = QStringList{QStringLiteral("branch"), name};
    if (track)
        arguments.append(QStringLiteral("--track"));
    if (from)
        arguments.append(*from);
    co_await m_shell.runChecked(arguments);
    // Only "checkout -b" moves HEAD, so the published current branch is read again only then.
    if (checkout)
        co_await refreshCurrentBranch();
}

// A local branch wins. Failing that, a remote-tracking branch is turned into a local one, and
// anything else goes to git as a commit or an unknown name.
QCoro::Task<void> GitRepository::checkout(QString branch)
{
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    const GitShell shell = m_shell;
    // The local probe's result is kept: the choice of "--" below depends on it.
    const ShellResult local = co_await shell.run(refProbeArguments(QStringLiteral("refs/heads/") + branch));
    QString target = branch;
    if (!local.succeeded()) {
        const ShellResult remote = co_await shell.run(refProbeArguments(QStringLiteral("refs/remotes/") + branch));
        // The slash must have text on both sides. For "origin/feature" the slash is at 6 and 7 <
        // 14, so the target becomes "feature". Names such as "/x" or "x/" keep the name as given.
        const qsizetype slash = branch.indexOf(QLatin1Char('/'));
        if (remote.succeeded() && slash > 0 && slash + 1 < branch.size()) {
            // "origin/feature" becomes the local "feature": the one there is, or
            // a new one tracking the remote branch.
            target = branch.mid(slash + 1);
            const ShellResult existing = co_await shell.run(refProbeArguments(QStringLiteral("refs/heads/") + target));
            if (!existing.succeeded()) {
                // createBranch already checks out and refreshes the current branch, so nothing
                // more is run here.
                co_await createBranch(target, branch, true, true);
                co_return;
            }
        }
    }
    QStringList arguments{QStringLiteral("checkout"), target};
    // This holds only when the local probe failed and no remote branch renamed the target. A
    // remote match whose local branch already exists has a different target and skips this.
    if (!local.succeeded() && target == branch) {
        // Neither a local nor a remote-tracking branch. "git checkout NAME"
        // would take a name that is no commit for a file and overwrite it from
        // the index; after "--" git only looks for a commit, or a remote
        // branch of that name to track, and otherwise says it knows no such
        // reference.
        const ShellResult commit = co_await shell.run(refProbeArguments(branch + QStringLiteral("^{commit}")));
        if (!commit.succeeded())
            arguments.append(QStringLiteral("--"));
    }
    qCInfo(lcGitRepository, "Checking out %s in %s", qUtf8Printable(target), logName().constData());
    co_await shell.runChecked(arguments);
    co_await refreshCurrentBranch();
}

QCoro::Task<void> GitRepository::deleteBranch(QString name, bool force)
{
    requireRevision(name, &GitRepositoryError::branchNotFound);
    // The published current branch is compared before git runs, so deleting the checked-out local
    // branch fails with cannotDeleteCurrentBranch instead of git's message.
    if (m_currentBranch && m_currentBranch->isLocal && m_currentBranch->name == name)
        throw GitRepositoryError::cannotDeleteCurrentBranch();
    qCInfo(lcGitRepository, "Deleting branch %s in %s", qUtf8Printable(name), logName().constData());
    // "-d" lets git refuse a branch that is not merged; "-D" deletes it anyway.
    const QStringList arguments{QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d"), name};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::renameBranch(QString oldName, QString newName)
{
    requireRevision(oldName, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Renaming branch %s to %s in %s", qUtf8Printable(oldName), qUtf8Printable(newName),
           logName().constData());
    // Only the new name goes through git's name check; the old one must already exist as a branch,
    // so only requireRevision is applied to it.
    co_await m_shell.runChecked(branchNameCheckArguments(newName));
    const QStringList arguments{QStringLiteral("branch"), QStringLiteral("-m"), oldName, newName};
    co_await m_shell.runChecked(arguments);
    // The published current branch would otherwise keep the old name.
    if (m_currentBranch && m_currentBranch->isLocal && m_currentBranch->name == oldName)
        co_await refreshCurrentBranch();
}

QCoro::Task<void> GitRepository::setUpstream(QString branch, QString upstream)
{
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    requireRevision(upstream, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Setting upstream of %s to %s in %s", qUtf8Printable(branch), qUtf8Printable(upstream),
           logName().constData());
    // The upstream is passed joined to the option as one argument, e.g.
    // "--set-upstream-to=origin/main", followed by the branch it applies to.
    const QStringList arguments{QStringLiteral("branch"), QStringLiteral("--set-upstream-to=") + upstream, branch};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::unsetUpstream(QString branch)
{
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Clearing upstream of %s in %s", qUtf8Printable(branch), logName().constData());
    const QStringList arguments{QStringLiteral("branch"), QStringLiteral("--unset-upstream"), branch};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::createTag(QString name, QString target, QString message, bool sign)
{
    // Both the tag name and its target go through requireRevision, each with its own failure kind,
    // before git runs.
    requireRevision(name, &GitRepositoryError::tagNotFound);
    requireRevision(target, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Creating tag %s in %s", qUtf8Printable(name), logName().constData());
    QStringList arguments{QStringLiteral("tag")};
    // A message makes the tag annotated; a signature needs an annotated tag,
    // and without "-m" git would open an editor for its message.
    if (sign)
        arguments << QStringLiteral("-s") << name << QStringLiteral("-m") << message;
    else if (!message.isEmpty())
        arguments << QStringLiteral("-a") << name << QStringLiteral("-m") << message;
    else
        arguments << name;
    // The target always comes last, e.g. "tag -a v1 -m notes HEAD" or, with no message and no
    // signing, "tag v1 HEAD" for a lightweight tag.
    arguments << target;
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::deleteTag(QString name)
{
    requireRevision(name, &GitRepositoryError::tagNotFound);
    qCInfo(lcGitRepository, "Deleting tag %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("tag"), QStringLiteral("-d"), name};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::addRemote(QString name, QString url)
{
    qCInfo(lcGitRepository, "Adding remote %s in %s", qUtf8Printable(name), logName().constData());
    // Name and URL go to git unchecked; a duplicate name or other refusal surfaces through
    // runChecked as the failure.
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("add"), name, url};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::setRemoteURL(QString name, QString url)
{
    qCInfo(lcGitRepository, "Changing the URL of remote %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("set-url"), name, url};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::removeRemote(QString name)
{
    qCInfo(lcGitRepository, "Removing remote %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("remote"), QStringLiteral("remove"), name};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<std::optional<QString>> GitRepository::configValue(QString key)
{
    // Any failed run yields no value rather than an error, so an unset key and a failed read look
    // the same to the caller.
    const ShellResult result = co_await m_shell.run(ConfigParser::getArguments(key));
    if (!result.succeeded())
        co_return std::nullopt;
    co_return ConfigParser::parseValue(result.stdoutData);
}

QCoro::Task<void> GitRepository::setConfigValue(QString key, QString value)
{
    qCInfo(lcGitRepository, "Setting %s in %s", qUtf8Printable(key), logName().constData());
    co_await m_shell.runChecked(ConfigParser::setArguments(key, value));
}

QCoro::Task<void> GitRepository::unsetConfigValue(QString key)
{
    qCInfo(lcGitRepository, "Unsetting %s in %s", qUtf8Printable(key), logName().constData());
    const QStringList arguments = ConfigParser::unsetArguments(key);
    const ShellResult result = co_await m_shell.run(arguments);
    // Exit 5 is let through, so unsetting a key that was never set succeeds quietly. Any other
    // failure throws, named after the first argument of the config command.
    if (!result.succeeded() && result.exitCode != configKeyNotSet)
        throw GitShell::failureFor(arguments.first(), result);
}

QCoro::Task<QHash<QString, QString>> GitRepository::branchConfigValues(QString key)
{
    const QStringList arguments = ConfigParser::branchValuesArguments(key);
    const ShellResult result = co_await m_shell.run(arguments);
    // Exit 1: no branch has the key.
    if (result.exitCode == 1 && result.stdoutData.isEmpty())
        co_return QHash<QString, QString>();
    // A failure other than the empty exit-1 case, including exit 1 with output, is thrown with the
    // config command's first argument as its name.
    if (!result.succeeded())
        throw GitShell::failureFor(arguments.first(), result);
    // The key is passed along with the output, so the parser can match each printed entry to the
    // branch it belongs to.
    co_return ConfigParser::parseBranchValues(result.stdoutData, key);
}

}  // namespace pallix
