// Rewriting history without an editor: interactive rebase from a todo list,
// squash, reword and drop.
#include "Repository/RewriteCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ObjectID.h"
#include "Process/Interruption.h"
#include "Repository/FailureKeeping.h"
#include "Repository/OperationJournal.h"
#include "Repository/SequenceEditorScript.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace pallix {

namespace {

namespace Script = SequenceEditorScript;

// Rewrites match git's abbreviated hashes against these as prefixes, and the
// hashes go into a shell script: only full hexadecimal ids are taken.
const QString& requireCommitHash(const QString& sha)
{
    if (!ObjectID::isFull(sha.toLatin1()))
        throw GitRepositoryError::commitNotFound(sha);
    return sha;
}

bool isRebasing(RepositoryState state)
{
    return state == RepositoryState::rebase || state == RepositoryState::rebaseInteractive;
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The user's settings for interactive rebases must not change what the
// scripts find in git's todo or what git makes of the todo they leave:
// one-letter commands ("p" for "pick") would hide every line from the
// retagging, autosquash would fold "fixup!" commits nobody asked to fold, and
// a missing-commits check would refuse a todo that drops a line. They are
// overridden the way "git -c" does, after any overrides already inherited.
QString rebaseConfigOverrides()
{
    QString overrides = qEnvironmentVariable("GIT_CONFIG_PARAMETERS");
    if (!overrides.isEmpty())
        overrides += QLatin1Char(' ');
    return overrides
        + QStringLiteral("'rebase.abbreviateCommands=false' 'rebase.autoSquash=false' "
                         "'rebase.missingCommitsCheck=ignore'");
}

Environment rebaseEnvironment(const QStringList& scripts)
{
    return {
        {QStringLiteral("GIT_SEQUENCE_EDITOR"), Script::editorCommand(scripts)},
        {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
        {QStringLiteral("GIT_CONFIG_PARAMETERS"), rebaseConfigOverrides()},
    };
}

QCoro::Task<void> removeQuietly(std::shared_ptr<GitRunner> runner, QString path)
{
    try {
        co_await runner->removeItem(path);
    } catch (const std::exception&) {
        // A leftover folder in the temporary directory does no harm.
    }
}

// Writes `message` beside the other scratch files and returns its path.
QCoro::Task<QString> writeMessageFile(std::shared_ptr<GitRunner> runner, QString folder, QString message)
{
    const QString path = QDir(folder).filePath(QStringLiteral("msg-") + newUuid());
    co_await runner->writePrivate(message.toUtf8(), path);
    co_return path;
}

QCoro::Task<bool> isAncestorOf(GitShell shell, QString ancestor, QString descendant)
{
    const QStringList arguments{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), ancestor, descendant};
    const ShellResult result = co_await shell.run(arguments);
    co_return result.succeeded();
}

// The parent of `sha`, or none for a first commit.
QCoro::Task<std::optional<QString>> parentOf(GitShell shell, QString sha)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                sha + QLatin1Char('^')};
    const ShellResult result = co_await shell.run(arguments);
    const QString parent = result.stdoutText().trimmed();
    if (!result.succeeded() || parent.isEmpty())
        co_return std::nullopt;
    co_return parent;
}

QCoro::Task<bool> isMerge(GitShell shell, QString sha)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                sha + QStringLiteral("^2")};
    const ShellResult result = co_await shell.run(arguments);
    co_return result.succeeded();
}

QCoro::Task<std::optional<QString>> origHeadOf(GitShell shell)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("ORIG_HEAD")};
    const ShellResult result = co_await shell.run(arguments);
    const QString sha = result.stdoutText().trimmed();
    if (!result.succeeded() || sha.isEmpty())
        co_return std::nullopt;
    co_return sha;
}

// A retagging rewrite of the current branch.
struct Rewrite {
    QStringList targets;     // the commits whose "pick" lines change
    QString verb;            // "squash", "reword" or "drop"
    QString oldest;          // the oldest commit the todo has to hold
    std::optional<QString> message;  // the new message of the reworded or squashed commit
};

// "rebase -i" from the parent of the oldest commit (or "--root" when that is
// the first commit), keeping merges when one sits in the replayed range.
QCoro::Task<GitArgs> rewriteArguments(GitShell shell, QString oldest)
{
    const std::optional<QString> base = co_await parentOf(shell, oldest);
    QString range = QStringLiteral("HEAD");
    if (base)
        range = *base + QStringLiteral("..HEAD");
    const QStringList mergeCount{QStringLiteral("rev-list"), QStringLiteral("--min-parents=2"),
                                 QStringLiteral("--count"), range};
    const ShellResult merges = co_await shell.runChecked(mergeCount);
    GitArgs arguments({QStringLiteral("rebase"), QStringLiteral("-i")});
    arguments.addIf(merges.stdoutText().trimmed().toInt() > 0, QStringLiteral("--rebase-merges"));
    arguments.add(base.value_or(QStringLiteral("--root")));
    co_return arguments;
}

// Runs the rewrite. When git stops on the way (a later commit conflicts with
// the change), the rebase is aborted so that nothing has changed, and the
// rewrite fails with historyRewriteConflict. Refusals before git's rebase
// starts are thrown; what happens after is handed back, so that the caller
// can re-detect the state first. The journal notes the rebase while it runs:
// git finishes it even when we are stopped, and a run killed meanwhile is
// put back when the repository is opened next.
QCoro::Task<KeptFailure> runRewrite(GitShell shell, Rewrite rewrite, OperationJournal journal, QString branch,
                                    std::function<QCoro::Task<RepositoryState>()> readState)
{
    QStringList onBranch = rewrite.targets;
    if (!onBranch.contains(rewrite.oldest))
        onBranch.append(rewrite.oldest);
    for (const QString& sha : std::as_const(onBranch)) {
        if (!co_await isAncestorOf(shell, sha, QStringLiteral("HEAD")))
            throw GitRepositoryError::commitNotFound(sha);
    }
    // Git refuses to start while another rebase is under way; that one is the
    // user's and must not be aborted below.
    const RepositoryState before = co_await readState();
    if (isRebasing(before))
        throw GitRepositoryError::rebaseStopped();
    const GitArgs arguments = co_await rewriteArguments(shell, rewrite.oldest);
    QStringList scripts{Script::retagScript(rewrite.targets, rewrite.verb)};
    // Merge commits are remade by "merge -C" lines, which the retagging leaves alone.
    if (rewrite.verb == QLatin1String("drop"))
        scripts.append(Script::dropMergesScript(rewrite.targets));
    // Starting a rebase overwrites ORIG_HEAD; an aborted rewrite puts it back.
    const std::optional<QString> origHead = co_await origHeadOf(shell);

    const std::shared_ptr<GitRunner> runner = shell.runner();
    std::optional<QString> folder;
    KeptFailure failure;
    try {
        if (rewrite.message) {
            folder = co_await runner->createScratchFolder();
            const QString messagePath = co_await writeMessageFile(runner, *folder, *rewrite.message);
            const QString amend = Script::amendMessageLine(messagePath);
            // A reworded merge keeps its "merge -C" line: the new message is
            // given right after the commit is remade, whatever its line.
            if (rewrite.verb == QLatin1String("reword"))
                scripts.append(Script::appendAfterCommitScript(rewrite.targets.first(), amend));
            else
                scripts.append(Script::appendAfterLastScript(rewrite.verb, amend));
        }
        if (Interruption::isRequested())
            throw GitRepositoryError::interrupted();
        co_await journal.begin(rewrite.verb, branch, origHead.value_or(QString()), folder);
    } catch (...) {
        failure.error = std::current_exception();
    }
    if (failure) {
        if (folder)
            co_await removeQuietly(runner, *folder);
        co_return failure;
    }
    failure = co_await runKeepingFailure(shell, arguments, rebaseEnvironment(scripts));
    bool stopped = false;
    if (failure) {
        const RepositoryState state = co_await readState();
        stopped = isRebasing(state);
    }
    if (stopped)
        co_await journal.rollBack();
    else
        co_await journal.end();
    if (stopped)
        failure.error = std::make_exception_ptr(GitRepositoryError::historyRewriteConflict());
    co_return failure;
}

std::optional<QString> requireMessage(const std::optional<QString>& message)
{
    if (message && message->trimmed().isEmpty())
        throw GitRepositoryError::invalidCommitMessage();
    return message;
}

}  // namespace

// The commit the current branch is on, as last read (the rewrite reads the
// branch again when it is done).
QString RewriteCommands::headCommit() const
{
    const std::optional<BranchInfo>& branch = head().currentBranch();
    return branch && branch->isLocal ? branch->targetSHA : QString();
}

// A finished rewrite is undone by putting the branch back where it was: git
// refuses to rewrite over uncommitted changes, so a hard reset loses nothing
// (and the undo manager checks that again before it resets).
void RewriteCommands::announceRewrite(WriteScope& write, QString title, const QString& before) const
{
    const QString after = headCommit();
    if (!before.isEmpty() && !after.isEmpty() && before != after)
        write.setUndo(UndoStep::moveHead(std::move(title), before, after, ResetMode::hard));
}

QCoro::Task<void> RewriteCommands::rebaseInteractive(std::optional<QString> onto, QList<RebaseStep> steps)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("rebaseInteractive"));
    GitArgs arguments({QStringLiteral("rebase"), QStringLiteral("-i")});
    if (onto)
        arguments.revision(*onto, &GitRepositoryError::commitNotFound);
    else
        arguments.add(QStringLiteral("--root"));
    for (const RebaseStep& step : std::as_const(steps))
        requireCommitHash(step.sha);
    qCInfo(lcGitRepository, "Interactive rebase of %ld commits onto %s in %s", long(steps.size()),
           qUtf8Printable(onto.value_or(QStringLiteral("the first commit"))), logName().constData());

    const RepositoryState before = co_await head().readState();
    if (isRebasing(before))
        throw GitRepositoryError::rebaseStopped();
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const QString folder = co_await runner->createScratchFolder();
    OperationJournal journal(context());
    bool started = false;
    KeptFailure failure;
    QHash<QString, QString> messageFiles;
    try {
        for (const RebaseStep& step : std::as_const(steps)) {
            if (step.action != RebaseAction::reword || !step.message)
                continue;
            const QString messagePath = co_await writeMessageFile(runner, folder, *step.message);
            messageFiles.insert(step.sha, messagePath);
        }
        const QString todoPath = QDir(folder).filePath(QStringLiteral("todo"));
        co_await runner->writePrivate(Script::todoText(steps, messageFiles).toUtf8(), todoPath);
        const QStringList scripts{Script::copyTodoScript(todoPath)};
        if (Interruption::isRequested())
            throw GitRepositoryError::interrupted();
        co_await journal.begin(QStringLiteral("rebase"), currentBranchName(), std::nullopt, folder);
        started = true;
        failure = co_await runKeepingFailure(shell, arguments, rebaseEnvironment(scripts));
    } catch (...) {
        failure.error = std::current_exception();
    }
    // A rebase still in progress (stopped on a conflict or at an "edit" step)
    // reads its message files when it goes on: they stay until then. Unless
    // we were asked to stop meanwhile: then the rebase is put back.
    const RepositoryState state = co_await head().readState();
    const bool putBack = started && isRebasing(state) && Interruption::isRequested();
    const bool keepScratch = !putBack && isRebasing(state) && !messageFiles.isEmpty();
    if (putBack)
        co_await journal.rollBack();
    else if (keepScratch)
        co_await head().keepScratchUntilRebaseEnds(folder);
    if (!putBack)
        co_await journal.end(!keepScratch);
    if (!started && !keepScratch)
        co_await removeQuietly(runner, folder);
    co_await head().redetectStateAfter(QStringLiteral("rebase"));
    if (putBack)
        throw GitRepositoryError::interrupted();
    if (failure && isRebasing(state))
        throw GitRepositoryError::rebaseStopped();
    failure.rethrowIfAny();
}

QCoro::Task<void> RewriteCommands::squashCommits(QStringList shas, std::optional<QString> message)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("squashCommits"));
    for (const QString& sha : std::as_const(shas))
        requireCommitHash(sha);
    if (shas.isEmpty())
        co_return;
    requireMessage(message);
    qCInfo(lcGitRepository, "Squashing %ld commits in %s", long(shas.size()), logName().constData());
    const GitShell shell = context().shell;
    Rewrite rewrite{shas, QStringLiteral("squash"), {}, message};
    if (shas.size() == 1) {
        // One commit folds into its parent, which the todo has to hold.
        const std::optional<QString> parent = co_await parentOf(shell, shas.first());
        if (!parent)
            throw GitRepositoryError::commitNotFound(shas.first() + QLatin1Char('^'));
        // Its todo line would be "merge -C", which squash cannot retag: git
        // would finish the rebase without folding anything.
        if (co_await isMerge(shell, shas.first()))
            throw GitRepositoryError::mergeCannotBeSquashed();
        rewrite.oldest = *parent;
    } else {
        // Several fold into the oldest of them, which keeps its "pick".
        rewrite.oldest = shas.first();
        for (const QString& sha : std::as_const(shas)) {
            if (sha != rewrite.oldest && co_await isAncestorOf(shell, sha, rewrite.oldest))
                rewrite.oldest = sha;
        }
        rewrite.targets.removeAll(rewrite.oldest);
    }
    const std::function<QCoro::Task<RepositoryState>()> readState = [this] { return head().readState(); };
    const OperationJournal journal(context());
    const QString before = headCommit();
    const KeptFailure failure = co_await runRewrite(shell, rewrite, journal, currentBranchName(), readState);
    co_await head().redetectStateAfter(QStringLiteral("squash"));
    failure.rethrowIfAny();
    const QString title = shas.size() == 1 ? QStringLiteral("Squash ") + shas.first().left(7)
                                           : QStringLiteral("Squash %1 Commits").arg(shas.size());
    announceRewrite(write, title, before);
    qCInfo(lcGitRepository, "Squash complete in %s", logName().constData());
}

QCoro::Task<void> RewriteCommands::rewordCommit(QString sha, QString newMessage)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("rewordCommit"));
    requireCommitHash(sha);
    requireMessage(newMessage);
    qCInfo(lcGitRepository, "Rewording %s in %s", qUtf8Printable(sha), logName().constData());
    const Rewrite rewrite{{sha}, QStringLiteral("reword"), sha, newMessage};
    const std::function<QCoro::Task<RepositoryState>()> readState = [this] { return head().readState(); };
    const OperationJournal journal(context());
    const QString before = headCommit();
    const KeptFailure failure = co_await runRewrite(shell(), rewrite, journal, currentBranchName(), readState);
    co_await head().redetectStateAfter(QStringLiteral("reword"));
    failure.rethrowIfAny();
    announceRewrite(write, QStringLiteral("Reword ") + sha.left(7), before);
    qCInfo(lcGitRepository, "Reword complete in %s", logName().constData());
}

QCoro::Task<void> RewriteCommands::dropCommit(QString sha)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("dropCommit"));
    requireCommitHash(sha);
    qCInfo(lcGitRepository, "Dropping %s in %s", qUtf8Printable(sha), logName().constData());
    // The todo keeps the parent's line: git takes a todo left empty as "nothing
    // to do" and stops instead of dropping the only commit of the range.
    const std::optional<QString> parent = co_await parentOf(shell(), sha);
    const Rewrite rewrite{{sha}, QStringLiteral("drop"), parent.value_or(sha), std::nullopt};
    const std::function<QCoro::Task<RepositoryState>()> readState = [this] { return head().readState(); };
    const OperationJournal journal(context());
    const QString before = headCommit();
    const KeptFailure failure = co_await runRewrite(shell(), rewrite, journal, currentBranchName(), readState);
    co_await head().redetectStateAfter(QStringLiteral("drop"));
    failure.rethrowIfAny();
    announceRewrite(write, QStringLiteral("Delete ") + sha.left(7), before);
    qCInfo(lcGitRepository, "Drop complete in %s", logName().constData());
}

}  // namespace pallix
