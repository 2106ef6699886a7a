// Merge, rebase, cherry-pick, revert and bisect: the operations that can leave
// the repository in the middle of something, and continuing or abandoning it.
#include "Repository/MergeCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Repository/FailureKeeping.h"

namespace pallix {

namespace {

// Git must never wait for an editor: a continued merge or revert keeps the
// message git prepared.
Environment noEditor()
{
    // The command true exits at once with success and changes nothing, so git takes the message it
    // prepared as it stands.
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
    // Neither state yields a verb. A bisect is ended with bisect reset instead, which
    // abortOperation calls itself.
    case RepositoryState::normal:
    case RepositoryState::bisect:
        break;
    }
    return std::nullopt;
}

}  // namespace

// Takes no write scope of its own. Its callers, continueRebase and continueOperation, already hold
// one. The run is labelled "continue-" plus the verb, for example "continue-rebase".
QCoro::Task<void> MergeCommands::continueInProgress(QString verb)
{
    const auto alive = keepAlive();
    qCInfo(lcGitRepository, "Continuing %s in %s", qUtf8Printable(verb), logName().constData());
    const GitArgs arguments({verb, QStringLiteral("--continue")});
    co_await runThenRedetect(arguments, QStringLiteral("continue-") + verb, noEditor());
}

// Like continueInProgress, it relies on the caller's write scope. It runs git directly rather than
// through runThenRedetect, and then redetects the state the way an abort needs.
QCoro::Task<void> MergeCommands::abortInProgress(QString verb)
{
    const auto alive = keepAlive();
    qCInfo(lcGitRepository, "Aborting %s in %s", qUtf8Printable(verb), logName().constData());
    const QStringList arguments{verb, QStringLiteral("--abort")};
    co_await shell().runChecked(arguments);
    co_await head().redetectStateAfterAbort();
}

QCoro::Task<void> MergeCommands::merge(QString branch)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("merge"));
    GitArgs arguments({QStringLiteral("merge")});
    arguments.revision(branch, &GitRepositoryError::branchNotFound);
    // On a detached HEAD there is no current branch, so the log reads "into HEAD".
    const QString into = head().currentBranch() ? head().currentBranch()->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Merging %s into %s in %s", qUtf8Printable(branch), qUtf8Printable(into),
           logName().constData());
    co_await runThenRedetect(arguments, QStringLiteral("merge"));
}

QCoro::Task<void> MergeCommands::abortMerge()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("abortMerge"));
    co_await abortInProgress(QStringLiteral("merge"));
}

QCoro::Task<void> MergeCommands::rebase(QString onto)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("rebase"));
    GitArgs arguments({QStringLiteral("rebase")});
    arguments.revision(onto, &GitRepositoryError::branchNotFound);
    qCInfo(lcGitRepository, "Rebasing onto %s in %s", qUtf8Printable(onto), logName().constData());
    co_await runThenRedetect(arguments, QStringLiteral("rebase"));
}

QCoro::Task<void> MergeCommands::abortRebase()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("abortRebase"));
    co_await abortInProgress(QStringLiteral("rebase"));
}

QCoro::Task<void> MergeCommands::continueRebase()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("continueRebase"));
    co_await continueInProgress(QStringLiteral("rebase"));
}

QCoro::Task<void> MergeCommands::cherryPick(QString commit)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("cherryPick"));
    GitArgs arguments({QStringLiteral("cherry-pick")});
    arguments.revision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Cherry-picking %s in %s", qUtf8Printable(commit), logName().constData());
    co_await runThenRedetect(arguments, QStringLiteral("cherry-pick"));
}

QCoro::Task<void> MergeCommands::abortCherryPick()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("abortCherryPick"));
    co_await abortInProgress(QStringLiteral("cherry-pick"));
}

QCoro::Task<void> MergeCommands::revert(QString commit)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("revert"));
    // --no-edit makes git keep its prepared revert message. Because of this, revert does not need
    // the noEditor() environment that continuing does.
    GitArgs arguments({QStringLiteral("revert"), QStringLiteral("--no-edit")});
    arguments.revision(commit, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Reverting %s in %s", qUtf8Printable(commit), logName().constData());
    co_await runThenRedetect(arguments, QStringLiteral("revert"));
}

QCoro::Task<void> MergeCommands::abortRevert()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("abortRevert"));
    co_await abortInProgress(QStringLiteral("revert"));
}

QCoro::Task<void> MergeCommands::continueOperation()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("continueOperation"));
    // Read afresh: the published state may be older than what is on disk.
    const RepositoryState state = co_await head().readState();
    // In a normal or bisect state there is no verb, so nothing runs and the call returns without
    // an error.
    if (const std::optional<QString> verb = verbFor(state))
        co_await continueInProgress(*verb);
}

QCoro::Task<void> MergeCommands::abortOperation()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("abortOperation"));
    // The state is read from disk here too. A bisect goes to bisectReset, which begins its own
    // "bisectReset" write scope while this call's scope is still held.
    const RepositoryState state = co_await head().readState();
    if (state == RepositoryState::bisect)
        co_await bisectReset();
    else if (const std::optional<QString> verb = verbFor(state))
        co_await abortInProgress(*verb);
}

QCoro::Task<void> MergeCommands::bisectStart()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("bisectStart"));
    qCInfo(lcGitRepository, "Starting bisect in %s", logName().constData());
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("start")};
    co_await shell().runChecked(arguments);
    // Redetected with "bisect" as the operation, so that the state now reported is bisect.
    co_await head().redetectStateAfter(QStringLiteral("bisect"));
}

// Takes no write scope; bisectBad and bisectGood hold one. The value of mark is whatever the
// caller passes, which is "good" or "bad" from those two methods.
QCoro::Task<void> MergeCommands::markBisect(QString mark, std::optional<QString> commit)
{
    const auto alive = keepAlive();
    GitArgs arguments({QStringLiteral("bisect"), mark});
    if (commit)
        arguments.revision(*commit, &GitRepositoryError::commitNotFound);
    // With commit "abc123" the log reads "Bisect bad abc123 in ...". With no commit it reads
    // "Bisect bad in ...", and git then marks the commit that is checked out.
    const QString suffix = commit ? QLatin1Char(' ') + *commit : QString();
    qCInfo(lcGitRepository, "Bisect %s%s in %s", qUtf8Printable(mark), qUtf8Printable(suffix), logName().constData());
    co_await shell().runChecked(arguments);
    co_await head().redetectStateAfter(QStringLiteral("bisect"));
}

QCoro::Task<void> MergeCommands::bisectBad(std::optional<QString> commit)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("bisectBad"));
    co_await markBisect(QStringLiteral("bad"), std::move(commit));
}

QCoro::Task<void> MergeCommands::bisectGood(std::optional<QString> commit)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("bisectGood"));
    co_await markBisect(QStringLiteral("good"), std::move(commit));
}

QCoro::Task<void> MergeCommands::bisectReset()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("bisectReset"));
    qCInfo(lcGitRepository, "Resetting bisect in %s", logName().constData());
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("reset")};
    co_await shell().runChecked(arguments);
    // The state is redetected as after an abort, since reset ends the bisect.
    co_await head().redetectStateAfterAbort();
}

QCoro::Task<QString> MergeCommands::bisectLog()
{
    const auto alive = keepAlive();
    const QStringList arguments{QStringLiteral("bisect"), QStringLiteral("log")};
    // Uses run, not runChecked: a failing run, such as one with no bisect in progress, returns an
    // empty string. An empty result therefore stands both for an empty log and for a failure.
    const ShellResult result = co_await shell().run(arguments);
    co_return result.succeeded() ? result.stdoutText() : QString();
}

}  // namespace pallix
