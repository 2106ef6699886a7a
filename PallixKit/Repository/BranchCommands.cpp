// Branches: reading them and how they relate, creating, checking out,
// deleting, renaming, and their upstreams.
#include "Repository/BranchCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"
#include "Repository/RepositoryHead.h"

#include <vector>

namespace pallix {

namespace {

// git's own check of a name typed by the user; its refusal ("'a..b' is not a
// valid branch name") becomes the failure, before anything is created. A name
// starting with "-" is refused here too.
QStringList branchNameCheckArguments(const QString& name)
{
    return {QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name};
}

QStringList refProbeArguments(const QString& ref)
{
    return {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), ref};
}

}  // namespace

QCoro::Task<QList<BranchInfo>> BranchCommands::branches()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(RefParser::branchesArguments());
    co_return RefParser::parseBranches(result.stdoutData);
}

QCoro::Task<QList<BranchInfo>> BranchCommands::localBranches()
{
    const auto alive = keepAlive();
    const ShellResult result =
        co_await shell().runChecked(RefParser::branchesArguments() << QStringLiteral("refs/heads/"));
    co_return RefParser::parseBranches(result.stdoutData);
}

QCoro::Task<QList<BranchInfo>> BranchCommands::remoteBranches()
{
    const auto alive = keepAlive();
    const ShellResult result =
        co_await shell().runChecked(RefParser::branchesArguments() << QStringLiteral("refs/remotes/"));
    co_return RefParser::parseBranches(result.stdoutData);
}

QCoro::Task<std::optional<AheadBehind>> BranchCommands::aheadBehind()
{
    const auto alive = keepAlive();
    co_return co_await RepositoryHead::readUpstreamCounts(context().shell);
}

QCoro::Task<QHash<QString, AheadBehind>> BranchCommands::aheadBehind(QString base)
{
    const auto alive = keepAlive();
    const QStringList arguments =
        RefParser::aheadBehindArguments(GitArgs::checkedRevision(base, &GitRepositoryError::branchNotFound));
    // The base must be a local branch: git would otherwise count against
    // nothing, or fail in many lines about revisions and paths.
    const ShellResult baseProbe = co_await shell().run(refProbeArguments(QStringLiteral("refs/heads/") + base));
    if (!baseProbe.succeeded())
        throw GitRepositoryError::branchNotFound(base);
    const std::optional<GitVersion> version = co_await gitVersion();
    if (!version || !version->supportsAheadBehindFormat())
        co_return co_await aheadBehindOneByOne(base);
    const ShellResult result = co_await shell().runChecked(arguments);
    co_return RefParser::parseAheadBehind(result.stdoutData);
}

// Before git 2.41 for-each-ref cannot count; one rev-list per branch, all at once.
QCoro::Task<QHash<QString, AheadBehind>> BranchCommands::aheadBehindOneByOne(QString base)
{
    const auto alive = keepAlive();
    const GitShell shell = context().shell;
    QStringList names;
    const QList<BranchInfo> all = co_await branches();
    for (const BranchInfo& branch : all) {
        if (branch.isLocal)
            names.append(branch.name);
    }
    const QString baseRef = QStringLiteral("refs/heads/") + base;
    std::vector<QCoro::Task<ShellResult>> counts;
    counts.reserve(size_t(names.size()));
    for (const QString& name : std::as_const(names))
        counts.push_back(shell.runChecked(RefParser::leftRightCountArguments(baseRef, QStringLiteral("refs/heads/") + name)));

    QHash<QString, AheadBehind> result;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const ShellResult counted = co_await std::move(counts[size_t(i)]);
        // The base is on the left, so git's left count is what the branch is behind by.
        if (const std::optional<AheadBehind> pair = RefParser::parseLeftRightCount(counted.stdoutData))
            result.insert(names[i], AheadBehind{pair->behind, pair->ahead});
    }
    co_return result;
}

QCoro::Task<QList<BranchTip>> BranchCommands::branchTips()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(RefParser::branchTipsArguments());
    co_return RefParser::parseBranchTips(result.stdoutData);
}

QCoro::Task<QStringList> BranchCommands::mergedBranches(QString base)
{
    const auto alive = keepAlive();
    const QStringList arguments =
        RefParser::mergedBranchesArguments(co_await verifiedCommit(base, &GitRepositoryError::branchNotFound));
    const ShellResult result = co_await shell().runChecked(arguments);
    co_return RefParser::parseMergedBranches(result.stdoutData);
}

QCoro::Task<void> BranchCommands::createBranch(QString name, std::optional<QString> from, bool checkout, bool track)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("createBranch"));
    GitArgs arguments;
    if (checkout)
        arguments.add({QStringLiteral("checkout"), QStringLiteral("-b"), name});
    else
        arguments.add({QStringLiteral("branch"), name});
    arguments.addIf(track, QStringLiteral("--track"));
    if (from)
        arguments.revision(*from, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Creating branch %s in %s", qUtf8Printable(name), logName().constData());
    co_await shell().runChecked(branchNameCheckArguments(name));
    co_await shell().runChecked(arguments);
    if (checkout)
        co_await head().refreshCurrentBranch();
}

QCoro::Task<void> BranchCommands::checkout(QString branch)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("checkout"));
    // Where HEAD is as last read; going back there only needs a name.
    const QString previous = headPosition();
    const QStringList localProbe = refProbeArguments(
        QStringLiteral("refs/heads/") + GitArgs::checkedRevision(branch, &GitRepositoryError::branchNotFound));
    const GitShell shell = context().shell;
    const ShellResult local = co_await shell.run(localProbe);
    QString target = branch;
    if (!local.succeeded()) {
        const ShellResult remote = co_await shell.run(refProbeArguments(QStringLiteral("refs/remotes/") + branch));
        const qsizetype slash = branch.indexOf(QLatin1Char('/'));
        if (remote.succeeded() && slash > 0 && slash + 1 < branch.size()) {
            // "origin/feature" becomes the local "feature": the one there is, or
            // a new one tracking the remote branch.
            target = branch.mid(slash + 1);
            const ShellResult existing = co_await shell.run(refProbeArguments(QStringLiteral("refs/heads/") + target));
            if (!existing.succeeded()) {
                co_await createBranch(target, branch, true, true);
                recordCheckout(write, target, previous);
                co_return;
            }
        }
    }
    QStringList arguments{QStringLiteral("checkout"), target};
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
    recordCheckout(write, target, previous);
    co_await head().refreshCurrentBranch();
}

// Going back is checking out where HEAD was; nothing to go back to before
// the first commit.
void BranchCommands::recordCheckout(WriteScope& write, const QString& target, const QString& previous)
{
    if (!previous.isEmpty() && previous != target)
        write.setUndo(UndoStep::checkout(target, previous));
}

QCoro::Task<void> BranchCommands::deleteBranch(QString name, bool force)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("deleteBranch"));
    GitArgs arguments({QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d")});
    arguments.revision(name, &GitRepositoryError::branchNotFound);
    if (head().currentBranch() && head().currentBranch()->isLocal && head().currentBranch()->name == name)
        throw GitRepositoryError::cannotDeleteCurrentBranch();
    // Its tip, to put the branch back when the deletion is undone.
    const ShellResult tip = co_await shell().run(refProbeArguments(QStringLiteral("refs/heads/") + name));
    qCInfo(lcGitRepository, "Deleting branch %s in %s", qUtf8Printable(name), logName().constData());
    co_await shell().runChecked(arguments);
    if (tip.succeeded())
        write.setUndo(UndoStep::deleteBranch(name, tip.stdoutText().trimmed()));
}

QCoro::Task<void> BranchCommands::renameBranch(QString oldName, QString newName)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("renameBranch"));
    GitArgs arguments({QStringLiteral("branch"), QStringLiteral("-m")});
    arguments.revision(oldName, &GitRepositoryError::branchNotFound).add(newName);
    qCInfo(lcGitRepository, "Renaming branch %s to %s in %s", qUtf8Printable(oldName), qUtf8Printable(newName),
           logName().constData());
    co_await shell().runChecked(branchNameCheckArguments(newName));
    co_await shell().runChecked(arguments);
    // The published current branch would otherwise keep the old name.
    if (head().currentBranch() && head().currentBranch()->isLocal && head().currentBranch()->name == oldName)
        co_await head().refreshCurrentBranch();
}

QCoro::Task<void> BranchCommands::setUpstream(QString branch, QString upstream)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("setUpstream"));
    // The branch is checked first, as it was named first, though it goes last.
    const QString& checkedBranch = GitArgs::checkedRevision(branch, &GitRepositoryError::branchNotFound);
    GitArgs arguments({QStringLiteral("branch")});
    arguments
        .add(QStringLiteral("--set-upstream-to=")
             + GitArgs::checkedRevision(upstream, &GitRepositoryError::branchNotFound))
        .add(checkedBranch);
    qCInfo(lcGitRepository, "Setting upstream of %s to %s in %s", qUtf8Printable(branch), qUtf8Printable(upstream),
           logName().constData());
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> BranchCommands::unsetUpstream(QString branch)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("unsetUpstream"));
    GitArgs arguments({QStringLiteral("branch"), QStringLiteral("--unset-upstream")});
    arguments.revision(branch, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Clearing upstream of %s in %s", qUtf8Printable(branch), logName().constData());
    co_await shell().runChecked(arguments);
}

}  // namespace pallix
