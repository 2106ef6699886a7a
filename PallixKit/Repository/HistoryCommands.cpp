// Commits: reading the history, committing, resetting, and exporting commits
// as patches or archives.
#include "Repository/HistoryCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "Parsers/AttributeParser.h"
#include "Parsers/FileListParser.h"
#include "Parsers/LogParser.h"
#include "Parsers/LogStreamParser.h"
#include "Parsers/NumstatParser.h"
#include "Parsers/ReflogParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Repository/BackgroundParse.h"
#include "Repository/FailureKeeping.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace pallix {

namespace {

std::optional<QString> trimmedOutput(const ShellResult& result)
{
    if (!result.succeeded())
        return std::nullopt;
    const QString text = result.stdoutText().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

namespace {

// The kernel takes no single argument of 128 KiB or more: a message that
// long goes through standard input.
constexpr qsizetype longestMessageArgument = 128 * 1024 - 1;

bool messageNeedsInput(const QString& fullMessage)
{
    return fullMessage.toUtf8().size() > longestMessageArgument;
}

QStringList commitArguments(const QString& fullMessage, bool amend, bool sign, bool signOff)
{
    QStringList arguments{QStringLiteral("commit")};
    if (messageNeedsInput(fullMessage))
        arguments << QStringLiteral("-F") << QStringLiteral("-");
    else
        arguments << QStringLiteral("-m") << fullMessage;
    if (amend)
        arguments.append(QStringLiteral("--amend"));
    if (sign)
        arguments.append(QStringLiteral("-S"));
    if (signOff)
        arguments.append(QStringLiteral("--signoff"));
    return arguments;
}

}  // namespace

namespace {

QByteArray printable(const QString& text)
{
    return text.toUtf8();
}

}  // namespace

QCoro::Task<QList<CommitInfo>> HistoryCommands::log(int maxCount, int skip, std::optional<QString> branch)
{
    const auto alive = keepAlive();
    // Looked up first: git would say far more than that the name is unknown.
    if (branch)
        co_await verifiedCommit(*branch, &GitRepositoryError::branchNotFound);
    const QStringList arguments = LogParser::logArguments(maxCount, skip, branch);
    const ShellResult result = co_await shell().runChecked(arguments);
    co_return co_await parseInBackground(result.stdoutData, &LogParser::parse);
}

namespace {

// Parses on the thread that drains git, so the interface thread only ever
// sees whole commits.
QCoro::Task<void> readLogStream(std::shared_ptr<const AreaCommands> alive, GitShell shell,
                                std::optional<QString> branch,
                                CommitStream::CommitSink sink, CancellationToken cancellation)
{
    if (branch)
        GitArgs::checkedRevision(*branch, &GitRepositoryError::branchNotFound);
    auto parser = std::make_shared<LogStreamParser>();
    // Named, not made inside the co_await: see parseInBackground().
    GitRunner::StdoutHandler onStdout = [parser, sink](QByteArrayView chunk) {
        QList<CommitInfo> commits = parser->feed(chunk);
        if (!commits.isEmpty())
            sink(std::move(commits));
    };
    co_await shell.runReadingInBackground(LogParser::logStreamArguments(branch), std::move(onStdout),
                                          std::move(cancellation));
    QList<CommitInfo> rest = parser->finish();
    if (!rest.isEmpty())
        sink(std::move(rest));
    Q_UNUSED(alive);
}

}  // namespace

std::shared_ptr<CommitStream> HistoryCommands::logStream(std::optional<QString> branch)
{
    return CommitStream::start([alive = keepAlive(), shell = shell(), branch](CommitStream::CommitSink sink,
                                                                              CancellationToken cancellation) {
        return readLogStream(alive, shell, branch, std::move(sink), std::move(cancellation));
    });
}

QCoro::Task<QList<CommitInfo>> HistoryCommands::fileLog(QString path, int maxCount)
{
    const auto alive = keepAlive();
    const QStringList arguments = LogParser::fileLogArguments(path, maxCount);
    const ShellResult result = co_await shell().runChecked(arguments, GitArgs::literalPathspecs());
    co_return co_await parseInBackground(result.stdoutData, &LogParser::parse);
}

QCoro::Task<CommitInfo> HistoryCommands::commitDetail(QString sha)
{
    const auto alive = keepAlive();
    // A tag is shown as the commit it names.
    const QString commit = co_await verifiedCommit(sha);
    co_return co_await readCommit(commit, sha);
}

QCoro::Task<CommitInfo> HistoryCommands::readCommit(QString commit, QString name)
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(LogParser::commitDetailArguments(commit));
    const QList<CommitInfo> commits = LogParser::parse(result.stdoutData);
    if (commits.isEmpty())
        throw GitRepositoryError::commitNotFound(name);
    co_return commits.first();
}

QCoro::Task<QStringList> HistoryCommands::commitIDs(QString base, QString tip)
{
    const auto alive = keepAlive();
    const QString& from = GitArgs::checkedRevision(base, &GitRepositoryError::commitNotFound);
    const QStringList arguments =
        LogParser::rangeArguments(from, GitArgs::checkedRevision(tip, &GitRepositoryError::commitNotFound));
    const ShellResult result = co_await shell().runChecked(arguments);
    co_return LogParser::parseCommitIDs(result.stdoutData);
}

QCoro::Task<bool> HistoryCommands::isAncestor(QString ancestor, QString descendant)
{
    const auto alive = keepAlive();
    GitArgs arguments({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor")});
    arguments.revision(ancestor, &GitRepositoryError::commitNotFound)
        .revision(descendant, &GitRepositoryError::commitNotFound);
    const ShellResult result = co_await shell().run(arguments);
    co_return result.succeeded();
}

QCoro::Task<std::optional<QString>> HistoryCommands::forkPoint(QString upstream, QString branch)
{
    const auto alive = keepAlive();
    GitArgs arguments({QStringLiteral("merge-base"), QStringLiteral("--fork-point")});
    arguments.revision(upstream, &GitRepositoryError::branchNotFound)
        .revision(branch, &GitRepositoryError::branchNotFound);
    co_return trimmedOutput(co_await shell().run(arguments));
}

QCoro::Task<std::optional<QString>> HistoryCommands::nameRelativeToRefs(QString sha)
{
    const auto alive = keepAlive();
    GitArgs arguments({QStringLiteral("name-rev"), QStringLiteral("--name-only"), QStringLiteral("--no-undefined"),
                       QStringLiteral("--exclude=tags/*")});
    arguments.revision(sha, &GitRepositoryError::commitNotFound);
    co_return trimmedOutput(co_await shell().run(arguments));
}

QCoro::Task<QList<ReflogEntry>> HistoryCommands::reflog(int maxCount)
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(ReflogParser::arguments(maxCount));
    co_return co_await parseInBackground(result.stdoutData, &ReflogParser::parse);
}

QCoro::Task<BranchComparison> HistoryCommands::compareBranches(QString base, QString compare)
{
    const auto alive = keepAlive();
    // Both names are refused before git runs when either reads as an option.
    GitArgs::checkedRevision(base, &GitRepositoryError::branchNotFound);
    GitArgs::checkedRevision(compare, &GitRepositoryError::branchNotFound);
    const QString from = co_await verifiedCommit(base, &GitRepositoryError::branchNotFound);
    const QString to = co_await verifiedCommit(compare, &GitRepositoryError::branchNotFound);
    const GitShell shell = context().shell;
    auto listing = shell.runChecked(LogParser::compareArguments(from, to));
    auto diffing = shell.runChecked(NumstatParser::arguments(from + QStringLiteral("...") + to));
    const ShellResult commits = co_await std::move(listing);
    const ShellResult files = co_await std::move(diffing);
    BranchComparison comparison = co_await parseInBackground(commits.stdoutData, &LogParser::parseComparison);
    comparison.files = NumstatParser::parse(files.stdoutData);
    co_return comparison;
}

QCoro::Task<CommitInfo> HistoryCommands::commit(QString message, QString body, bool amend, bool sign, bool signOff)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("commit"));
    const QString subject = message.trimmed();
    if (subject.isEmpty()) {
        qCInfo(lcGitRepository, "Commit attempted with empty message in %s", logName().constData());
        throw GitRepositoryError::invalidCommitMessage();
    }
    const QByteArray operation = amend ? QByteArrayLiteral("amend") : QByteArrayLiteral("commit");
    qCInfo(lcGitRepository, "%s in %s", operation.constData(), logName().constData());

    QString fullMessage = subject;
    if (!body.trimmed().isEmpty())
        fullMessage += QStringLiteral("\n\n") + body;
    const QString before = co_await readHeadCommit();
    const GitArgs arguments(commitArguments(fullMessage, amend, sign, signOff));
    std::optional<QByteArray> input;
    if (messageNeedsInput(fullMessage))
        input = fullMessage.toUtf8();
    // With nothing staged git explains why on standard output only.
    const KeptFailure failure = co_await runKeepingFailure(shell(), arguments, {}, input);
    failure.rethrowIfAny();
    // The branch moved whether or not the read-back below works.
    co_await head().refreshCurrentBranch();

    std::optional<CommitInfo> created;
    try {
        created = co_await readCommit(QStringLiteral("HEAD"), QStringLiteral("HEAD"));
    } catch (const Error&) {
    }
    if (!created)
        throw GitRepositoryError::commitReadbackFailed();
    qCInfo(lcGitRepository, "%s succeeded: %s in %s", operation.constData(), qUtf8Printable(created->id),
           logName().constData());
    // Undoing a commit takes the branch back and keeps its changes staged.
    if (!before.isEmpty()) {
        const QString description = amend ? QStringLiteral("Amend Commit") : QStringLiteral("Commit");
        write.setUndo(UndoStep::moveHead(description, before, created->id, ResetMode::soft));
    }
    co_return std::move(*created);
}

QCoro::Task<void> HistoryCommands::resetToCommit(QString sha, ResetMode mode)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("resetToCommit"));
    const QString modeName = resetModeName(mode);
    // "reset NAME" with a NAME that is no commit would unstage a file of that name.
    const QString commit = co_await verifiedCommit(sha);
    const QString before = co_await readHeadCommit();
    const QStringList arguments{QStringLiteral("reset"), QStringLiteral("--") + modeName, commit};
    qCInfo(lcGitRepository, "Resetting (%s) to %s in %s", qUtf8Printable(modeName), qUtf8Printable(sha),
           logName().constData());
    co_await shell().runChecked(arguments);
    if (!before.isEmpty() && before != commit)
        write.setUndo(UndoStep::moveHead(QStringLiteral("Reset to ") + commit.left(7), before, commit, mode));
    co_await head().refreshCurrentBranch();
    qCInfo(lcGitRepository, "Reset complete in %s", logName().constData());
}

QCoro::Task<QByteArray> HistoryCommands::formatPatches(QStringList shas)
{
    const auto alive = keepAlive();
    // Every commit is checked before the first patch is made: one refused
    // commit exports none. One that is no commit would be read as a path.
    for (const QString& sha : std::as_const(shas))
        GitArgs::checkedRevision(sha, &GitRepositoryError::commitNotFound);
    QStringList commits;
    for (const QString& sha : std::as_const(shas))
        commits.append(co_await verifiedCommit(sha));
    qCInfo(lcGitRepository, "Formatting %ld patches in %s", static_cast<long>(shas.size()), logName().constData());
    const GitShell shell = context().shell;
    QByteArray patches;
    for (const QString& commit : std::as_const(commits)) {
        // A patch that is saved is applied later: the stored bytes, never
        // a textconv driver's or an external diff's rendering of them.
        const QStringList arguments{QStringLiteral("format-patch"), QStringLiteral("-1"), QStringLiteral("--stdout"),
                                    QStringLiteral("-M"), QStringLiteral("--no-textconv"),
                                    QStringLiteral("--no-ext-diff"), QStringLiteral("--binary"), commit};
        patches += (co_await shell.runChecked(arguments)).stdoutData;
    }
    co_return patches;
}

// git opens its output before it reads the revision, so a failure would
// leave an existing file emptied: the archive is written beside the file and
// takes its place only once git succeeded. The partial file's name ends like
// the file's, since git picks the format from the ending.
QCoro::Task<void> HistoryCommands::archive(QString revision, QString file)
{
    const auto alive = keepAlive();
    // A relative name is where git runs: at the top of the work tree.
    const QFileInfo target(QDir(context().path).absoluteFilePath(file));
    const QString destination = target.absoluteFilePath();
    const QString partial = target.absolutePath() + QStringLiteral("/.") + context().naming.scratchPrefix
                            + QStringLiteral("partial-") + target.fileName();
    GitArgs arguments({QStringLiteral("archive"), QStringLiteral("--output=") + partial});
    arguments.revision(revision, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Archiving %s in %s", printable(revision).constData(), logName().constData());
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const std::optional<FileItemKind> existing = co_await runner->itemKind(destination);
    if (existing == FileItemKind::directory)
        throw GitRepositoryError::destinationExists(target.fileName());
    const ShellResult result = co_await shell.run(arguments);
    if (!result.succeeded()) {
        if (co_await runner->itemKind(partial))
            co_await runner->removeItem(partial);
        throw GitShell::failureFor(arguments.arguments().first(), result);
    }
    // A link in the file's place is replaced, not written through.
    if (existing)
        co_await runner->removeItem(destination);
    co_await runner->moveItem(partial, destination);
}

}  // namespace pallix
