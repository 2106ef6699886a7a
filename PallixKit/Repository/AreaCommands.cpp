/*
 * Helpers shared by the repository's command areas. They run git and then redetect the head state,
 * verify revisions and branch or tag names through git itself, and read the current branch and
 * HEAD commit. Each coroutine holds keepAlive()'s result for its whole run. A failure of the git
 * run is captured and the state is redetected before it is rethrown, so the cached head state
 * follows what git did even when the command failed.
 */
#include "Repository/AreaCommands.h"

#include "Git/GitErrorMessage.h"
#include "Git/GitRepositoryError.h"
#include "Process/Interruption.h"
#include "Repository/FailureKeeping.h"
#include "Repository/OperationJournal.h"

namespace pallix {

QCoro::Task<void> AreaCommands::runThenRedetect(GitArgs arguments, QString operation,
                                                Environment environment) const
{
    const auto alive = keepAlive();
    // Capturing the failure instead of throwing lets the redetection on the next line run after a
    // failed command too; it is rethrown last.
    const KeptFailure failure = co_await runKeepingFailure(shell(), std::move(arguments), std::move(environment));
    co_await head().redetectStateAfter(operation);
    failure.rethrowIfAny();
}

namespace {

// A name with this prefix would be a full ref, not a short branch or tag name.
const QString fullRefPrefix = QStringLiteral("refs/");

}  // namespace

QCoro::Task<QString> AreaCommands::verifiedCommit(QString revision, GitArgs::NotFound notFound) const
{
    const auto alive = keepAlive();
    // Without --quiet git says on standard error when a short hash is
    // ambiguous; that text stays in the failure for its details.
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                QStringLiteral("--end-of-options"),
                                GitArgs::checkedRevision(revision, notFound) + QStringLiteral("^{commit}")};
    // "^{commit}" peels a tag to its commit and fails for a tree or blob; --end-of-options keeps a
    // revision beginning with "-" from being read as an option.
    const ShellResult result = co_await shell().run(arguments);
    const QString id = result.stdoutText().trimmed();
    // A run that succeeds with empty output counts as not found.
    if (result.succeeded() && !id.isEmpty())
        co_return id;
    // Ambiguity is tested first, so a short hash matching several objects reports that rather than
    // not found.
    if (GitErrorMessage::isAmbiguousRevision(result.stderrText))
        throw GitRepositoryError::ambiguousRevision(revision).withDetails(result.stderrText);
    // notFound is the caller's error factory, so each caller picks its own error.
    throw notFound(revision).withDetails(result.stderrText);
}

QCoro::Task<void> AreaCommands::requireBranchName(QString name) const
{
    const auto alive = keepAlive();
    // Rejected before git runs: a leading "-" would be read as an option, and a "refs/" prefix
    // would name a full ref.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.startsWith(fullRefPrefix))
        throw GitRepositoryError::invalidBranchName(name);
    // git prints the name back, or the branch a shorthand stands for.
    const QStringList arguments{QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name};
    const ShellResult result = co_await shell().run(arguments);
    // Requiring the echo to equal the name rejects shorthands that git expands to some other
    // branch.
    if (!result.succeeded() || result.stdoutText() != name + QLatin1Char('\n'))
        throw GitRepositoryError::invalidBranchName(name);
}

QCoro::Task<void> AreaCommands::requireTagName(QString name) const
{
    const auto alive = keepAlive();
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.startsWith(fullRefPrefix))
        throw GitRepositoryError::invalidTagName(name);
    // Tags have no --branch form, so the full ref "refs/tags/<name>" is checked, and only the exit
    // status matters.
    const QStringList arguments{QStringLiteral("check-ref-format"), QStringLiteral("refs/tags/") + name};
    const ShellResult result = co_await shell().run(arguments);
    if (!result.succeeded())
        throw GitRepositoryError::invalidTagName(name);
}

QString AreaCommands::currentBranchName() const
{
    const std::optional<BranchInfo>& branch = head().currentBranch();
    // Empty when no branch is known or the current one is not local.
    return branch && branch->isLocal ? branch->name : QString();
}

QString AreaCommands::headPosition() const
{
    const std::optional<BranchInfo>& branch = head().currentBranch();
    if (!branch)
        return {};
    // A local branch gives its name; otherwise the commit it points at, so a detached head is
    // still described.
    return branch->isLocal ? branch->name : branch->targetSHA;
}

QCoro::Task<QString> AreaCommands::readHeadCommit() const
{
    const auto alive = keepAlive();
    // --quiet makes a HEAD with no commit fail without a message; the result is then an empty
    // string, not an error.
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("HEAD^{commit}")};
    const ShellResult result = co_await shell().run(arguments);
    co_return result.succeeded() ? result.stdoutText().trimmed() : QString();
}

QCoro::Task<void> AreaCommands::runRollingBackOnInterruption(GitArgs arguments, QString operation) const
{
    const auto alive = keepAlive();
    // An interruption that is already pending stops before the journal records anything.
    if (Interruption::isRequested())
        throw GitRepositoryError::interrupted();
    OperationJournal journal(context());
    co_await journal.begin(operation, currentBranchName(), std::nullopt);
    const KeptFailure failure = co_await runKeepingFailure(shell(), std::move(arguments));
    bool putBack = false;
    // Interruption is checked after git finishes: if it is set, the journal rolls back and putBack
    // tells whether that worked; otherwise the journal entry is closed.
    if (Interruption::isRequested())
        putBack = co_await journal.rollBack();
    else
        co_await journal.end();
    // The state is redetected in every case before anything is thrown.
    co_await head().redetectStateAfter(operation);
    // The interruption error is thrown only after a successful rollback; otherwise the command's
    // own failure, if any, is rethrown.
    if (putBack)
        throw GitRepositoryError::interrupted();
    failure.rethrowIfAny();
}

}  // namespace pallix
