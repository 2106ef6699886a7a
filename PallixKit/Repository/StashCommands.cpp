// Putting work aside: stashing, applying and dropping stashes, their
// contents, and snapshots that record the work tree as a stash without
// touching it.
#include "Repository/StashCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/DiffParser.h"
#include "Parsers/FileListParser.h"
#include "Parsers/StashParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Parsers/WorktreeParser.h"
#include "Process/ProcessError.h"
#include "Repository/BackgroundParse.h"
#include "Repository/FailureKeeping.h"

#include <QDir>
#include <QUuid>
#include <exception>

namespace pallix {

namespace {

// Below this size a diff parses faster than a hop to a worker and back.
constexpr qsizetype inlineParseLimit = 64 * 1024;

template <typename Parse>
QCoro::Task<std::invoke_result_t<Parse, const QByteArray&>> parseDiffOutput(QByteArray output, Parse parse)
{
    if (output.size() < inlineParseLimit)
        co_return parse(output);
    co_return co_await parseInBackground(std::move(output), parse);
}

}  // namespace

namespace {

// The message of the commits a snapshot adds beside the stash commit itself.
const QString snapshotIndexMessage = QStringLiteral("index on snapshot");

QString stashSelector(int index)
{
    return QStringLiteral("stash@{%1}").arg(index);
}

QString firstLineOf(const ShellResult& result)
{
    return result.stdoutText().trimmed();
}

QCoro::Task<void> removeIfPresent(std::shared_ptr<GitRunner> runner, QString path)
{
    try {
        if (co_await runner->fileExists(path))
            co_await runner->removeItem(path);
    } catch (const Error&) {
        // A leftover file in the temporary folder harms nothing.
    }
}

// A root commit whose tree holds exactly the untracked, not ignored files of
// the work tree (the shape of the third parent "stash push -u" gives a stash),
// or none when there are no such files. The files go through an index of
// their own, so the repository's index stays as it is.
QCoro::Task<std::optional<QString>> commitUntrackedFiles(GitShell shell, QString scratchPrefix)
{
    const ShellResult listed = co_await shell.runChecked(FileListParser::untrackedArguments());
    if (listed.stdoutData.isEmpty())
        co_return std::nullopt;

    const QString indexFile = QDir(shell.runner()->temporaryDirectory())
                                  .filePath(scratchPrefix + QStringLiteral("snapshot-index-")
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const Environment temporaryIndex{{QStringLiteral("GIT_INDEX_FILE"), indexFile}};
    QString tree;
    std::exception_ptr failure;
    try {
        const QStringList add{QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("-z"),
                              QStringLiteral("--stdin")};
        co_await shell.runChecked(add, temporaryIndex, listed.stdoutData);
        const QStringList writeTree{QStringLiteral("write-tree")};
        tree = firstLineOf(co_await shell.runChecked(writeTree, temporaryIndex));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await removeIfPresent(shell.runner(), indexFile);
    if (failure)
        std::rethrow_exception(failure);

    const QStringList commitTree{QStringLiteral("commit-tree"), tree, QStringLiteral("-m"), snapshotIndexMessage};
    co_return firstLineOf(co_await shell.runChecked(commitTree));
}

// The stash commit with the untracked files commit as its third parent, as
// "stash push -u" makes it: work tree state on top of HEAD, the index commit,
// the untracked files. `stashCommit` is what "stash create" made, empty when
// only untracked files changed; the stash is then built on HEAD with an index
// commit that equals HEAD, so that applying it only brings the files back.
QCoro::Task<QString> stashWithUntrackedFiles(GitShell shell, QString stashCommit, QString untrackedCommit,
                                             QString message)
{
    QString tree;
    QString base;
    QString index;
    if (!stashCommit.isEmpty()) {
        tree = stashCommit + QStringLiteral("^{tree}");
        base = stashCommit + QStringLiteral("^1");
        index = stashCommit + QStringLiteral("^2");
    } else {
        const QStringList head{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("HEAD")};
        base = firstLineOf(co_await shell.runChecked(head));
        tree = base + QStringLiteral("^{tree}");
        const QStringList indexCommit{QStringLiteral("commit-tree"), tree, QStringLiteral("-p"), base,
                                      QStringLiteral("-m"), snapshotIndexMessage};
        index = firstLineOf(co_await shell.runChecked(indexCommit));
    }
    const QStringList commitTree{QStringLiteral("commit-tree"), tree,
                                 QStringLiteral("-p"), base,
                                 QStringLiteral("-p"), index,
                                 QStringLiteral("-p"), untrackedCommit,
                                 QStringLiteral("-m"), message};
    co_return firstLineOf(co_await shell.runChecked(commitTree));
}

}  // namespace

QCoro::Task<QList<StashEntry>> StashCommands::stashes()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(StashParser::arguments());
    co_return StashParser::parse(result.stdoutData);
}

QCoro::Task<QList<FileDiff>> StashCommands::stashDiff(int index)
{
    const auto alive = keepAlive();
    if (index < 0)
        throw GitRepositoryError::stashIndexOutOfRange(index);
    ShellResult result = co_await shell().runChecked(DiffParser::stashArguments(index));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseFileDiffs);
}

QCoro::Task<void> StashCommands::stashCreate(QString message, bool includeUntracked, QStringList paths)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("stashCreate"));
    const QByteArray fileCount =
        paths.isEmpty() ? QByteArray() : QStringLiteral(" (%1 files)").arg(paths.size()).toUtf8();
    const QByteArray quotedMessage =
        message.isEmpty() ? QByteArray() : (QStringLiteral(" '") + message + QLatin1Char('\'')).toUtf8();
    const QByteArray name = logName();
    qCInfo(lcGitRepository, "Creating stash%s%s in %s", fileCount.constData(), quotedMessage.constData(),
           name.constData());

    GitArgs arguments({QStringLiteral("stash"), QStringLiteral("push")});
    arguments.addIf(includeUntracked, QStringLiteral("--include-untracked"));
    if (!message.isEmpty())
        arguments.add({QStringLiteral("-m"), message});
    // stash matches the paths with magic pathspecs of its own, which literal mode breaks.
    if (!paths.isEmpty())
        arguments.pathspecs(paths);
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Stash created in %s", name.constData());
}

QCoro::Task<void> StashCommands::stashApply(int index, bool drop)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("stashApply"));
    if (index < 0)
        throw GitRepositoryError::stashIndexOutOfRange(index);
    const QString verb = drop ? QStringLiteral("pop") : QStringLiteral("apply");
    qCInfo(lcGitRepository, "Stash %s stash@{%ld} in %s", verb.toUtf8().constData(), static_cast<long>(index),
           logName().constData());
    const GitArgs arguments({QStringLiteral("stash"), verb, stashSelector(index)});
    // A stash that conflicts is reported on standard output only.
    const KeptFailure failure = co_await runKeepingFailure(shell(), arguments);
    failure.rethrowIfAny();
}

QCoro::Task<void> StashCommands::stashDrop(int index)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("stashDrop"));
    if (index < 0)
        throw GitRepositoryError::stashIndexOutOfRange(index);
    const GitShell shell = context().shell;
    // git would name the missing stash in its own words; the list decides first.
    const QList<StashEntry> stashList = co_await stashes();
    if (index >= stashList.size())
        throw GitRepositoryError::stashIndexOutOfRange(index);
    const QStringList arguments{QStringLiteral("stash"), QStringLiteral("drop"), stashSelector(index)};
    co_await shell.runChecked(arguments);
}

QCoro::Task<std::optional<QString>> StashCommands::saveSnapshot(QString message, bool includeUntracked)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("saveSnapshot"));
    qCInfo(lcGitRepository, "Saving snapshot in %s", logName().constData());
    const GitShell shell = context().shell;
    const QString scratchPrefix = context().naming.scratchPrefix;

    // "stash create" writes the stash commit of the tracked changes and leaves
    // the work tree and the index alone; no output means no tracked changes.
    const QStringList create{QStringLiteral("stash"), QStringLiteral("create")};
    const QString stashCommit = firstLineOf(co_await shell.runChecked(create));
    std::optional<QString> untrackedCommit;
    if (includeUntracked)
        untrackedCommit = co_await commitUntrackedFiles(shell, scratchPrefix);
    if (stashCommit.isEmpty() && !untrackedCommit)
        co_return std::nullopt;

    QString snapshot = stashCommit;
    if (untrackedCommit)
        snapshot = co_await stashWithUntrackedFiles(shell, stashCommit, *untrackedCommit, message);
    const QStringList store{QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"), message, snapshot};
    co_await shell.runChecked(store);
    co_return snapshot;
}

}  // namespace pallix
