// Merge, rebase, cherry-pick, revert and bisect: the operations that can leave
// the repository in the middle of something, and continuing or abandoning it.
#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Repository/FailureKeeping.h"
#include "Repository/RevisionArgument.h"

namespace pallix {

namespace {

// Git must never wait for an editor: a continued merge or revert keeps the
// message git prepared.
Environment noEditor()
{
    // The true command exits at once with success and leaves the message file as git wrote it.
    return {{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
}

// The sub-command that continues or aborts what `state` says is in progress.
std::optional<QString> verbFor(RepositoryState state)
{
    // Both kinds of rebase are continued or aborted with rebase. Normal has nothing in progress.
    // Bisect has no --continue or --abort, so it gets no verb here and abortOperation handles it
    // separately.
    switch (state) {
    case RepositoryState::merge:
        return QStringLiteral("merge");
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
        return QStringLiteral("rebase");
    case RepositoryState::cherrypick:
        return QStringLiteral("cherry-pick");
    case RepositoryState::revert:
        return QStringLiteral("revert");
    case RepositoryState::normal:
    case RepositoryState::bisect:
        break;
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<void> GitRepository::runThenRedetect(QStringList arguments, QString operation, Environment environment)
{
    // The failure is held, not thrown at once, so the state is redetected even when the command
    // fails. A conflicted merge, for example, leaves a merge in progress that must still be
    // published. The error is then rethrown to the caller.
    const KeptFailure failure = co_await runKeepingFailure(m_shell, std::move(arguments), std::move(environment));
    co_await redetectStateAfter(operation);
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::continueInProgress(QString verb)
{
    qCInfo(lcGitRepository, "Continuing %s in %s", qUtf8Printable(verb), logName().constData());
    const QStringList arguments{verb, QStringLiteral("--continue")};
    // The operation name becomes, for example, "continue-rebase". git runs with no editor, so it
    // does not stop to wait for a message.
    co_await runThenRedetect(arguments, QStringLiteral("continue-") + verb, noEditor());
}

QCoro::Task<void> GitRepository::abortInProgress(QString verb)
{
    qCInfo(lcGitRepository, "Aborting %s in %s", qUtf8Printable(verb), logName().constData());
    const QStringList arguments{verb, QStringLiteral("--abort")};
    // A failed abort throws here, so the state is not redetected after it.
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<void> GitRepository::merge(QString branch)
{
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    // Used only in the log line. A detached or unknown branch is logged as HEAD.
    const QString into = m_currentBranch ? m_currentBranch->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Merging %s into %s in %s", qUtf8Printable(branch), qUtf8Printable(into),
           logName().constData());
    const QStringList arguments{QStringLiteral("merge"), branch};
    co_await runThenRedetect(arguments, QStringLiteral("merge"));
}

QCoro::Task<void> GitRepository::abortMerge()
{
    co_await abortInProgress(QStringLiteral("merge"));
}

QCoro::Task<void> GitRepository::rebase(QString onto)
{
    requireRevision(onto, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Rebasing onto %s in %s", qUtf8Printable(onto), logName().constData());
    const QStringList arguments{QStringLiteral("rebase"), onto};
    co_await runThenRedetect(arguments, QStringLiteral("rebase"));
}

QCoro::Task<void> GitRepository::abortRebase()
{
    co_await abortInProgress(QStringLiteral("rebase"));
}

QCoro::Task<void> GitRepository::continueRebase()
{
    co_await continueInProgress(QStringLiteral("rebase"));
}

QCoro::Task<void> GitRepository::cherryPick(QString commit)
{
    requireRevision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Cherry-picking %s in %s", qUtf8Printable(commit), logName().constData());
    const QStringList arguments{QStringLiteral("cherry-pick"), commit};
    co_await runThenRedetect(arguments, QStringLiteral("cherry-pick"));
}

QCoro::Task<void> GitRepository::abortCherryPick()
{
    co_await abortInProgress(QStringLiteral("cherry-pick"));
}

QCoro::Task<void> GitRepository::revert(QString commit)
{
    requireRevision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Reverting %s in %s", qUtf8Printable(commit), logName().constData());
    // --no-edit keeps git's prepared revert message instead of opening an editor.
    const QStringList arguments{QStringLiteral("revert"), QStringLiteral("--no-edit"), commit};
    co_await runThenRedetect(arguments, QStringLiteral("revert"));
}

QCoro::Task<void> GitRepository::abortRevert()
{
    co_await abortInProgress(QStringLiteral("revert"));
}

QCoro::Task<void> GitRepository::continueOperation()
{
    // Read afresh: the published state may be older than what is on disk.
    const RepositoryState state = co_await readRepositoryState();
    // With nothing in progress, or with a bisect running, this returns without running git.
    if (const std::optional<QString> verb = verbFor(state))
        co_await continueInProgress(*verb);
}

QCoro::Task<void> GitRepository::abortOperation()
{
    const RepositoryState state = co_await readRepositoryState();
    // A bisect is ended with a reset, not an abort. The normal state runs nothing.
    if (state == RepositoryState::bisect)
        co_await bisectReset();
    else if (const std::optional<QString> verb = verbFor(state))
        co_await abortInProgress(*verb);
}

QCoro::Task<void> GitRepository::bisectStart()
{
    qCInfo(lcGitRepository, "Starting bisect in %s", logName().constData());
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("start")};
    // If starting fails, the throw skips the state redetection.
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfter(QStringLiteral("bisect"));
}

QCoro::Task<void> GitRepository::markBisect(QString mark, std::optional<QString> commit)
{
    if (commit)
        requireRevision(*commit, &GitRepositoryError::commitNotFound);
    // Used only for the log: with a commit it reads " <commit>", without one it is empty.
    const QString suffix = commit ? QLatin1Char(' ') + *commit : QString();
    qCInfo(lcGitRepository, "Bisect %s%s in %s", qUtf8Printable(mark), qUtf8Printable(suffix), logName().constData());
    QStringList arguments{QStringLiteral("bisect"), mark};
    // With no commit given, git marks the current HEAD.
    if (commit)
        arguments << *commit;
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfter(QStringLiteral("bisect"));
}

QCoro::Task<void> GitRepository::bisectBad(std::optional<QString> commit)
{
    co_await markBisect(QStringLiteral("bad"), std::move(commit));
}

QCoro::Task<void> GitRepository::bisectGood(std::optional<QString> commit)
{
    co_await markBisect(QStringLiteral("good"), std::move(commit));
}

QCoro::Task<void> GitRepository::bisectReset()
{
    qCInfo(lcGitRepository, "Resetting bisect in %s", logName().constData());
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("reset")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<QString> GitRepository::bisectLog()
{
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("log")};
    const ShellResult result = co_await m_shell.run(arguments);
    // When git fails, for example because no bisect is running, this returns an empty string
    // instead of throwing.
    co_return result.succeeded() ? result.stdoutText() : QString();
}

}  // namespace pallix
