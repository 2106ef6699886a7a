// Diffs: the working copy's, a commit's, a stash's, between revisions; patches,
// statistics, tree listings and stored versions of a file.
#include "Repository/LiteralPaths.h"
#include "Repository/GitRepository.h"

#include "Git/GitRepositoryError.h"
#include "Parsers/DiffParser.h"
#include "Parsers/FileListParser.h"
#include "Repository/BackgroundParse.h"
#include "Repository/RevisionArgument.h"

#include <QDir>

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

// One file's diff, or an empty one for `path` when git printed nothing.
QCoro::Task<DiffResult> parseOneFile(QByteArray output, QString path)
{
    std::optional<DiffResult> parsed = co_await parseDiffOutput(std::move(output), &DiffParser::parseFile);
    if (parsed)
        co_return std::move(*parsed);
    DiffResult empty;
    empty.filePath = path;
    co_return empty;
}

}  // namespace

QCoro::Task<DiffResult> GitRepository::diff(StatusEntry entry, bool staged, bool ignoreWhitespace)
{
    const bool untracked = !staged && entry.workdirStatus == FileStatus::untracked;
    const QStringList arguments = DiffParser::workingCopyArguments(entry.path, staged, ignoreWhitespace, untracked);
    ShellResult result;
    if (untracked) {
        // git diff --no-index exits 1 when the files differ, which for a new file they always do.
        result = co_await m_shell.run(arguments, literalPaths());
    } else {
        result = co_await m_shell.runChecked(arguments, literalPaths());
    }
    co_return co_await parseOneFile(std::move(result.stdoutData), entry.path);
}

QCoro::Task<QList<FileDiff>> GitRepository::diffForCommit(QString sha)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::commitArguments(sha));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseFileDiffs);
}

QCoro::Task<DiffResult> GitRepository::diffForCommit(QString sha, QString path)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::commitFileArguments(sha, path), literalPaths());
    co_return co_await parseOneFile(std::move(result.stdoutData), path);
}

QCoro::Task<DiffResult> GitRepository::diffBetween(QString from, QString to, QString path)
{
    requireRevision(from, &GitRepositoryError::commitNotFound);
    requireRevision(to, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::revisionsArguments(from, to, path), literalPaths());
    co_return co_await parseOneFile(std::move(result.stdoutData), path);
}

QCoro::Task<QList<DiffParser::NameStatus>> GitRepository::filesInCommit(QString sha)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::filesInCommitArguments(sha));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseNameStatus);
}

QCoro::Task<QList<FileDiff>> GitRepository::stashDiff(int index)
{
    if (index < 0)
        throw GitRepositoryError::stashIndexOutOfRange(index);
    ShellResult result = co_await m_shell.runChecked(DiffParser::stashArguments(index));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseFileDiffs);
}

QCoro::Task<QByteArray> GitRepository::patch(QStringList paths, bool staged)
{
    if (paths.isEmpty())
        co_return QByteArray();
    const GitShell shell = m_shell;
    const ShellResult tracked = co_await shell.runChecked(DiffParser::patchArguments(paths, staged), literalPaths());
    QByteArray text = tracked.stdoutData;
    if (staged)
        co_return text;
    // Untracked files are not in the index, so the diff above leaves them out.
    const ShellResult listing = co_await shell.runChecked(DiffParser::untrackedPathsArguments(paths), literalPaths());
    for (const QString& path : FileListParser::parse(listing.stdoutData)) {
        // Exit status 1 means "the files differ", as it always does here.
        const ShellResult added = co_await shell.run(DiffParser::untrackedPatchArguments(path));
        text += added.stdoutData;
    }
    co_return text;
}

QCoro::Task<QList<ChangedFileStat>> GitRepository::numstat(QString range)
{
    requireRevision(range, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::numstatArguments(range));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseNumstat);
}

QCoro::Task<DiffStats> GitRepository::shortstat(QString range)
{
    requireRevision(range, &GitRepositoryError::commitNotFound);
    const ShellResult result = co_await m_shell.runChecked(DiffParser::shortstatArguments(range));
    co_return DiffParser::parseShortstat(result.stdoutData);
}

QCoro::Task<QStringList> GitRepository::treeFiles(QString sha)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    ShellResult result = co_await m_shell.runChecked(DiffParser::treeArguments(sha));
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseTree);
}

QCoro::Task<std::optional<QByteArray>> GitRepository::fileContents(QString path, FileRevision revision)
{
    switch (revision.kind) {
    case FileRevision::Kind::workingTree: {
        const std::shared_ptr<GitRunner> runner = m_shell.runner();
        // Joined by hand: QDir would take a path starting with ":" for a Qt resource.
        const QString absolutePath = m_path + QLatin1Char('/') + path;
        const std::optional<FileItemKind> kind = co_await runner->itemKind(absolutePath);
        if (kind != FileItemKind::file)
            co_return std::nullopt;
        co_return co_await runner->contents(absolutePath);
    }
    case FileRevision::Kind::conflictStage:
        if (revision.stage < 1 || revision.stage > 3)
            co_return std::nullopt;
        break;
    case FileRevision::Kind::commit:
        requireRevision(revision.sha, &GitRepositoryError::commitNotFound);
        break;
    case FileRevision::Kind::index:
        break;
    }
    // A version that is not there (no such stage, path not in the commit) makes git exit non-zero.
    const ShellResult result = co_await m_shell.run(DiffParser::showArguments(revision, path));
    if (!result.succeeded())
        co_return std::nullopt;
    co_return result.stdoutData;
}

}  // namespace pallix
