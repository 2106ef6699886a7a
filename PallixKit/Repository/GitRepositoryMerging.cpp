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
    return {{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
}

// The sub-command that continues or aborts what `state` says is in progress.
std::optional<QString> verbFor(RepositoryState state)
{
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

QString bisectMark(const std::optional<QString>& commit)
{
    return commit ? QLatin1Char(' ') + *commit : QString();
}

}  // namespace

QCoro::Task<void> GitRepository::merge(QString branch)
{
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    const QString into = m_currentBranch ? m_currentBranch->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Merging %s into %s in %s", qUtf8Printable(branch), qUtf8Printable(into),
           logName().constData());
    const QStringList arguments{QStringLiteral("merge"), branch};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments);
    co_await redetectStateAfter(QStringLiteral("merge"));
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::abortMerge()
{
    qCInfo(lcGitRepository, "Aborting merge in %s", logName().constData());
    const QStringList arguments{QStringLiteral("merge"), QStringLiteral("--abort")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<void> GitRepository::rebase(QString onto)
{
    requireRevision(onto, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Rebasing onto %s in %s", qUtf8Printable(onto), logName().constData());
    const QStringList arguments{QStringLiteral("rebase"), onto};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments);
    co_await redetectStateAfter(QStringLiteral("rebase"));
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::abortRebase()
{
    qCInfo(lcGitRepository, "Aborting rebase in %s", logName().constData());
    const QStringList arguments{QStringLiteral("rebase"), QStringLiteral("--abort")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<void> GitRepository::continueRebase()
{
    qCInfo(lcGitRepository, "Continuing rebase in %s", logName().constData());
    const QStringList arguments{QStringLiteral("rebase"), QStringLiteral("--continue")};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments, noEditor());
    co_await redetectStateAfter(QStringLiteral("continue-rebase"));
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::cherryPick(QString commit)
{
    requireRevision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Cherry-picking %s in %s", qUtf8Printable(commit), logName().constData());
    const QStringList arguments{QStringLiteral("cherry-pick"), commit};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments);
    co_await redetectStateAfter(QStringLiteral("cherry-pick"));
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::abortCherryPick()
{
    qCInfo(lcGitRepository, "Aborting cherry-pick in %s", logName().constData());
    const QStringList arguments{QStringLiteral("cherry-pick"), QStringLiteral("--abort")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<void> GitRepository::revert(QString commit)
{
    requireRevision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Reverting %s in %s", qUtf8Printable(commit), logName().constData());
    const QStringList arguments{QStringLiteral("revert"), QStringLiteral("--no-edit"), commit};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments);
    co_await redetectStateAfter(QStringLiteral("revert"));
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::abortRevert()
{
    qCInfo(lcGitRepository, "Aborting revert in %s", logName().constData());
    const QStringList arguments{QStringLiteral("revert"), QStringLiteral("--abort")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfterAbort();
}

QCoro::Task<void> GitRepository::continueOperation()
{
    // Read afresh: the published state may be older than what is on disk.
    const RepositoryState state = co_await readRepositoryState();
    const std::optional<QString> verb = verbFor(state);
    if (!verb)
        co_return;
    qCInfo(lcGitRepository, "Continuing %s in %s", qUtf8Printable(*verb), logName().constData());
    const QStringList arguments{*verb, QStringLiteral("--continue")};
    const KeptFailure failure = co_await runKeepingFailure(m_shell, arguments, noEditor());
    co_await redetectStateAfter(QStringLiteral("continue-") + *verb);
    failure.rethrowIfAny();
}

QCoro::Task<void> GitRepository::abortOperation()
{
    const RepositoryState state = co_await readRepositoryState();
    switch (state) {
    case RepositoryState::merge:
        co_await abortMerge();
        break;
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
        co_await abortRebase();
        break;
    case RepositoryState::cherrypick:
        co_await abortCherryPick();
        break;
    case RepositoryState::revert:
        co_await abortRevert();
        break;
    case RepositoryState::bisect:
        co_await bisectReset();
        break;
    case RepositoryState::normal:
        break;
    }
}

QCoro::Task<void> GitRepository::bisectStart()
{
    qCInfo(lcGitRepository, "Starting bisect in %s", logName().constData());
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("start")};
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfter(QStringLiteral("bisect"));
}

QCoro::Task<void> GitRepository::bisectBad(std::optional<QString> commit)
{
    if (commit)
        requireRevision(*commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Bisect bad%s in %s", qUtf8Printable(bisectMark(commit)), logName().constData());
    QStringList arguments{QStringLiteral("bisect"), QStringLiteral("bad")};
    if (commit)
        arguments << *commit;
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfter(QStringLiteral("bisect"));
}

QCoro::Task<void> GitRepository::bisectGood(std::optional<QString> commit)
{
    if (commit)
        requireRevision(*commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Bisect good%s in %s", qUtf8Printable(bisectMark(commit)), logName().constData());
    QStringList arguments{QStringLiteral("bisect"), QStringLiteral("good")};
    if (commit)
        arguments << *commit;
    co_await m_shell.runChecked(arguments);
    co_await redetectStateAfter(QStringLiteral("bisect"));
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
    co_return result.succeeded() ? result.stdoutText() : QString();
}

}  // namespace pallix
