// Reading changes: working-copy and commit diffs, patches, statistics and
// stored versions of a file.
#include "Repository/DiffCommands.h"

#include "Git/GitRepositoryError.h"
#include "Parsers/DiffParser.h"
#include "Parsers/DiffStreamParser.h"
#include "Parsers/FileListParser.h"
#include "Repository/BackgroundParse.h"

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

// A file's parsed diff, or an empty one for `path` when git printed nothing.
DiffResult orEmpty(std::optional<DiffResult> parsed, const QString& path)
{
    if (parsed)
        return std::move(*parsed);
    DiffResult empty;
    empty.filePath = path;
    return empty;
}

QCoro::Task<DiffResult> parseOneFile(QByteArray output, QString path)
{
    co_return orEmpty(co_await parseDiffOutput(std::move(output), &DiffParser::parseFile), path);
}

// "a..b" and "a...b" split at their dots; none for a single revision.
struct RangeEnds {
    QString from;
    QString separator;
    QString to;
};

std::optional<RangeEnds> rangeEnds(const QString& range)
{
    for (const char* separator : {"...", ".."}) {
        const QString dots = QLatin1String(separator);
        const qsizetype at = range.indexOf(dots);
        if (at >= 0)
            return RangeEnds{range.left(at), dots, range.mid(at + dots.size())};
    }
    return std::nullopt;
}

}  // namespace

// A range ("a..b", "a...b", or one revision, against the work tree) whose
// ends are commits, written with their ids: git's diff would take a word
// that names no commit for a path, and count nothing.
QCoro::Task<QString> DiffCommands::verifiedRange(QString range) const
{
    const auto alive = keepAlive();
    const std::optional<RangeEnds> ends = rangeEnds(range);
    if (!ends)
        co_return co_await verifiedCommit(range);
    // An end left out is HEAD, as git reads it.
    const QString head = QStringLiteral("HEAD");
    const QString fromName = ends->from.isEmpty() ? head : ends->from;
    const QString toName = ends->to.isEmpty() ? head : ends->to;
    GitArgs::checkedRevision(fromName, &GitRepositoryError::commitNotFound);
    GitArgs::checkedRevision(toName, &GitRepositoryError::commitNotFound);
    const QString from = co_await verifiedCommit(fromName);
    const QString to = co_await verifiedCommit(toName);
    co_return from + ends->separator + to;
}

QCoro::Task<DiffResult> DiffCommands::diff(StatusEntry entry, bool staged, bool ignoreWhitespace)
{
    const auto alive = keepAlive();
    const bool untracked = !staged && entry.workdirStatus == FileStatus::untracked;
    const QStringList arguments = DiffParser::workingCopyArguments(entry.path, staged, ignoreWhitespace, untracked);
    if (untracked) {
        // git diff --no-index exits 1 when the files differ, which for a new file they always do.
        ShellResult result = co_await shell().run(arguments, GitArgs::literalPathspecs());
        co_return co_await parseOneFile(std::move(result.stdoutData), entry.path);
    }
    // Parsed on the thread that drains git while git still prints: a large
    // diff is mostly read by the time git is done.
    auto parser = std::make_shared<DiffStreamParser>();
    GitRunner::StdoutHandler onStdout = [parser](QByteArrayView chunk) { parser->feed(chunk); };
    co_await shell().runReading(arguments, GitArgs::literalPathspecs(), std::move(onStdout));
    co_return orEmpty(parser->finish(), entry.path);
}

QCoro::Task<QList<FileDiff>> DiffCommands::diffForCommit(QString sha)
{
    const auto alive = keepAlive();
    const QString commit = co_await verifiedCommit(sha);
    const QStringList arguments = DiffParser::commitArguments(commit);
    ShellResult result = co_await shell().runChecked(arguments);
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseFileDiffs);
}

QCoro::Task<DiffResult> DiffCommands::diffForCommit(QString sha, QString path)
{
    const auto alive = keepAlive();
    const QString commit = co_await verifiedCommit(sha);
    const QStringList arguments = DiffParser::commitFileArguments(commit, path);
    ShellResult result = co_await shell().runChecked(arguments, GitArgs::literalPathspecs());
    co_return co_await parseOneFile(std::move(result.stdoutData), path);
}

QCoro::Task<DiffResult> DiffCommands::diffBetween(QString from, QString to, QString path)
{
    return diffOfTwoCommits(std::move(from), std::move(to), std::move(path), &DiffParser::revisionsArguments);
}

QCoro::Task<DiffResult> DiffCommands::diffSinceMergeBase(QString base, QString compared, QString path)
{
    return diffOfTwoCommits(std::move(base), std::move(compared), std::move(path),
                            &DiffParser::sinceMergeBaseArguments);
}

QCoro::Task<DiffResult> DiffCommands::diffOfTwoCommits(QString from, QString to, QString path,
                                                       TwoCommitArguments arguments)
{
    const auto alive = keepAlive();
    GitArgs::checkedRevision(from, &GitRepositoryError::commitNotFound);
    GitArgs::checkedRevision(to, &GitRepositoryError::commitNotFound);
    const QString fromCommit = co_await verifiedCommit(from);
    const QString toCommit = co_await verifiedCommit(to);
    ShellResult result = co_await shell().runChecked(arguments(fromCommit, toCommit, path), GitArgs::literalPathspecs());
    co_return co_await parseOneFile(std::move(result.stdoutData), path);
}

QCoro::Task<QList<DiffParser::NameStatus>> DiffCommands::filesInCommit(QString sha)
{
    const auto alive = keepAlive();
    const QString commit = co_await verifiedCommit(sha);
    const QStringList arguments = DiffParser::filesInCommitArguments(commit);
    ShellResult result = co_await shell().runChecked(arguments);
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseNameStatus);
}

QCoro::Task<QByteArray> DiffCommands::patch(QStringList paths, bool staged)
{
    const auto alive = keepAlive();
    if (paths.isEmpty())
        co_return QByteArray();
    const GitShell shell = context().shell;
    const ShellResult tracked =
        co_await shell.runChecked(DiffParser::patchArguments(paths, staged), GitArgs::literalPathspecs());
    QByteArray text = tracked.stdoutData;
    if (staged)
        co_return text;
    // Untracked files are not in the index, so the diff above leaves them out.
    const ShellResult listing =
        co_await shell.runChecked(DiffParser::untrackedPathsArguments(paths), GitArgs::literalPathspecs());
    for (const QString& path : FileListParser::parse(listing.stdoutData)) {
        // Exit status 1 means "the files differ", as it always does here.
        const ShellResult added = co_await shell.run(DiffParser::untrackedPatchArguments(path));
        text += added.stdoutData;
    }
    co_return text;
}

QCoro::Task<QList<ChangedFileStat>> DiffCommands::numstat(QString range)
{
    const auto alive = keepAlive();
    const QString verified = co_await verifiedRange(range);
    const QStringList arguments = DiffParser::numstatArguments(verified);
    ShellResult result = co_await shell().runChecked(arguments);
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseNumstat);
}

QCoro::Task<DiffStats> DiffCommands::shortstat(QString range)
{
    const auto alive = keepAlive();
    const QStringList arguments = DiffParser::shortstatArguments(co_await verifiedRange(range));
    const ShellResult result = co_await shell().runChecked(arguments);
    co_return DiffParser::parseShortstat(result.stdoutData);
}

QCoro::Task<QStringList> DiffCommands::treeFiles(QString sha)
{
    const auto alive = keepAlive();
    const QStringList arguments = DiffParser::treeArguments(co_await verifiedCommit(sha));
    ShellResult result = co_await shell().runChecked(arguments);
    co_return co_await parseDiffOutput(std::move(result.stdoutData), &DiffParser::parseTree);
}

QCoro::Task<std::optional<QByteArray>> DiffCommands::fileContents(QString path, FileRevision revision)
{
    const auto alive = keepAlive();
    switch (revision.kind) {
    case FileRevision::Kind::workingTree: {
        const std::shared_ptr<GitRunner> runner = shell().runner();
        // Joined by hand: QDir would take a path starting with ":" for a Qt resource.
        const QString absolutePath = context().path + QLatin1Char('/') + path;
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
        GitArgs::checkedRevision(revision.sha, &GitRepositoryError::commitNotFound);
        break;
    case FileRevision::Kind::index:
        break;
    }
    // A version that is not there (no such stage, path not in the commit) makes git exit non-zero.
    const ShellResult result = co_await shell().run(DiffParser::showArguments(revision, path));
    if (!result.succeeded())
        co_return std::nullopt;
    co_return result.stdoutData;
}

}  // namespace pallix
