/*
 * Keeps a note file in the repository's state directory while an operation that can stop half-way
 * runs. begin writes the note before git starts, end removes it along with its scratch folder, and
 * recoverLeftOver runs at opening. recoverLeftOver uses the owner's pid and its start time from
 * /proc to tell a live owner from a dead one. For a dead owner it calls rollBack, which aborts a
 * rebase or merge, or else checks the noted branch out again, then restores ORIG_HEAD.
 */
#include "Repository/OperationJournal.h"

#include "Core/Error.h"
#include "Core/Logging.h"
#include "Records/RepositoryState.h"
#include "Repository/RepositoryHead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pallix {

namespace {

const QByteArray operationKey = "operation";
const QByteArray ownerKey = "owner";
const QByteArray branchKey = "branch";
const QByteArray origHeadKey = "orig-head";
const QByteArray scratchKey = "scratch";

bool isRebasing(RepositoryState state)
{
    return state == RepositoryState::rebase || state == RepositoryState::rebaseInteractive;
}

}  // namespace

QByteArray OperationJournal::Note::encoded() const
{
    // One "key value" line per field, for example "operation pull\nowner 4242 9000\nbranch
    // main\n".
    QByteArray text = operationKey + ' ' + operation.toUtf8() + '\n';
    text += ownerKey + ' ' + QByteArray::number(ownerProcess) + ' ' + QByteArray::number(ownerStart) + '\n';
    // An empty branch, meaning detached, writes no line, so it decodes as empty again. An origHead
    // that is present but empty writes "orig-head " and decodes as present and empty, which keeps
    // "delete ORIG_HEAD" distinct from "leave it".
    if (!branch.isEmpty())
        text += branchKey + ' ' + branch.toUtf8() + '\n';
    if (origHead)
        text += origHeadKey + ' ' + origHead->toUtf8() + '\n';
    if (scratchFolder)
        text += scratchKey + ' ' + QFile::encodeName(*scratchFolder) + '\n';
    return text;
}

std::optional<OperationJournal::Note> OperationJournal::Note::decode(const QByteArray& data)
{
    Note note;
    // The trailing newline gives a final empty line, whose empty key matches nothing. Unknown keys
    // are ignored, and a repeated key keeps its last value.
    for (const QByteArray& line : data.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == operationKey) {
            note.operation = QString::fromUtf8(value);
        } else if (key == ownerKey) {
            const QList<QByteArray> words = value.split(' ');
            // A missing or non-numeric word becomes 0.
            note.ownerProcess = words.value(0).toLongLong();
            note.ownerStart = words.value(1).toULongLong();
        } else if (key == branchKey) {
            note.branch = QString::fromUtf8(value);
        } else if (key == origHeadKey) {
            note.origHead = QString::fromUtf8(value);
        } else if (key == scratchKey) {
            note.scratchFolder = QFile::decodeName(value);
        }
    }
    // A note with no operation or with a pid of 0 or less counts as no note, so damaged files are
    // ignored.
    if (note.operation.isEmpty() || note.ownerProcess <= 0)
        return std::nullopt;
    return note;
}

OperationJournal::OperationJournal(RepositoryContext context) : m_context(std::move(context)) {}

QString OperationJournal::path() const
{
    return QDir(m_context.gitDirectory).filePath(m_context.naming.stateDirectory + QStringLiteral("/operation"));
}

std::optional<quint64> OperationJournal::processStartTime(qint64 pid)
{
    // Only a system with /proc can open this file. Anywhere else the result is none, and begin
    // records a start of 0.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name between parentheses may hold spaces; the fields after it do
    // not. The start time is field 22, the 20th after the name.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const quint64 start = fields.value(19).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return start;
}

QCoro::Task<void> OperationJournal::begin(QString operation, QString branch, std::optional<QString> origHead,
                                          std::optional<QString> scratchFolder)
{
    Note note;
    note.operation = std::move(operation);
    note.branch = std::move(branch);
    note.ownerProcess = QCoreApplication::applicationPid();
    note.ownerStart = processStartTime(note.ownerProcess).value_or(0);
    note.origHead = std::move(origHead);
    note.scratchFolder = std::move(scratchFolder);
    co_await m_context.shell.runner()->write(note.encoded(), path(), false);
}

QCoro::Task<std::optional<OperationJournal::Note>> OperationJournal::read() const
{
    QByteArray data;
    try {
        // A missing or unreadable note file counts as no note.
        data = co_await m_context.shell.runner()->contents(path());
    } catch (const Error&) {
        co_return std::nullopt;
    }
    co_return Note::decode(data);
}

QCoro::Task<void> OperationJournal::removeQuietly(QString path) const
{
    try {
        co_await m_context.shell.runner()->removeItem(path);
    } catch (const Error&) {
        // Already gone, or the temporary directory was cleaned.
    }
}

QCoro::Task<void> OperationJournal::end(bool removeScratch)
{
    const std::optional<Note> note = co_await read();
    const std::shared_ptr<GitRunner> runner = m_context.shell.runner();
    // Only a folder we made: directly inside the temporary directory.
    const QString temporary = QDir(runner->temporaryDirectory()).absolutePath();
    // With temporary directory "/tmp", the folder "/tmp/x" is removed, but "/tmp/a/x" and
    // "/home/x" are kept.
    if (removeScratch && note && note->scratchFolder && QFileInfo(*note->scratchFolder).absolutePath() == temporary)
        co_await removeQuietly(*note->scratchFolder);
    co_await removeQuietly(path());
}

QCoro::Task<bool> OperationJournal::rollBack()
{
    const std::optional<Note> note = co_await read();
    const GitShell shell = m_context.shell;
    // Read from the files in the git directory, not from any published state.
    const RepositoryState state =
        co_await RepositoryHead::readRepositoryState(shell.runner(), m_context.gitDirectory);
    bool aborted = false;
    // Only a rebase or a merge is aborted. A cherry-pick, revert or bisect in progress is left as
    // it is.
    if (isRebasing(state)) {
        const QStringList abort{QStringLiteral("rebase"), QStringLiteral("--abort")};
        co_await shell.runChecked(abort);
        aborted = true;
    } else if (state == RepositoryState::merge) {
        const QStringList abort{QStringLiteral("merge"), QStringLiteral("--abort")};
        co_await shell.runChecked(abort);
        aborted = true;
    }
    // A rebase stopped between leaving the branch and noting that it did
    // leaves HEAD detached and nothing to abort.
    if (!aborted && note && !note->branch.isEmpty() && co_await isHeadDetached()) {
        // The "--" makes git read the branch name as a revision, never as a path.
        const QStringList back{QStringLiteral("checkout"), QStringLiteral("-q"), note->branch, QStringLiteral("--")};
        co_await shell.runChecked(back);
        aborted = true;
    }
    // Starting a rebase moved ORIG_HEAD; a rebase put back puts it back.
    if (aborted && note && note->origHead) {
        QStringList restore{QStringLiteral("update-ref"), QStringLiteral("--no-deref")};
        // "--no-deref" updates ORIG_HEAD itself. An empty noted value deletes ORIG_HEAD, and
        // nothing is restored when nothing was aborted.
        if (note->origHead->isEmpty())
            restore << QStringLiteral("-d") << QStringLiteral("ORIG_HEAD");
        else
            restore << QStringLiteral("ORIG_HEAD") << *note->origHead;
        co_await shell.runChecked(restore);
    }
    // A git step that throws skips end, so the note stays behind for the next opening.
    co_await end();
    co_return aborted;
}

QCoro::Task<bool> OperationJournal::isHeadDetached() const
{
    QByteArray head;
    try {
        head = co_await m_context.shell.runner()->contents(QDir(m_context.gitDirectory).filePath(QStringLiteral("HEAD")));
    } catch (const Error&) {
        co_return false;
    }
    // "ref: refs/heads/main" means HEAD is on a branch, and a bare commit hash means it is
    // detached. An empty file reads as not detached.
    co_return !head.isEmpty() && !head.startsWith("ref: ");
}

QCoro::Task<bool> OperationJournal::recoverLeftOver()
{
    const std::optional<Note> note = co_await read();
    if (!note)
        co_return false;
    // The pid must match and so must its start time. If pid 4242 was noted with start 9000 and is
    // now reused by a process started at 12000, the two differ and the note is rolled back.
    if (processStartTime(note->ownerProcess) == note->ownerStart)
        co_return false;  // still running, in another process of ours
    qCInfo(lcGitRepository, "Putting back the %s a stopped run left in %s", qUtf8Printable(note->operation),
           m_context.logName().constData());
    try {
        co_await rollBack();
    } catch (const Error& error) {
        qCWarning(lcGitRepository, "Could not put back the %s in %s: %s", qUtf8Printable(note->operation),
                  m_context.logName().constData(), qUtf8Printable(error.description()));
    }
    // Returns true even when rollBack threw, because HEAD may already have moved.
    co_return true;
}

}  // namespace pallix
