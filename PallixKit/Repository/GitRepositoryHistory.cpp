// History reading: log pages, single commits, ranges, reflog and comparisons.
#include "Repository/LiteralPaths.h"
#include "Repository/GitRepository.h"

#include "Git/GitRepositoryError.h"
#include "Parsers/LogParser.h"
#include "Parsers/NumstatParser.h"
#include "Parsers/ReflogParser.h"
#include "Repository/BackgroundParse.h"
#include "Repository/RevisionArgument.h"

namespace pallix {

namespace {

std::optional<QString> trimmedOutput(const ShellResult& result)
{
    // Returns none when git exits non-zero or prints only whitespace; otherwise it returns the
    // text trimmed.
    if (!result.succeeded())
        return std::nullopt;
    const QString text = result.stdoutText().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QCoro::Task<QList<CommitInfo>> GitRepository::log(int maxCount, int skip, std::optional<QString> branch)
{
    // The branch is checked before git runs; with no branch, LogParser builds the arguments
    // without one.
    if (branch)
        requireRevision(*branch, &GitRepositoryError::branchNotFound);
    const ShellResult result = co_await m_shell.runChecked(LogParser::logArguments(maxCount, skip, branch));
    co_return co_await parseInBackground(result.stdoutData, &LogParser::parse);
}

QCoro::Task<QList<CommitInfo>> GitRepository::fileLog(QString path, int maxCount)
{
    const ShellResult result = co_await m_shell.runChecked(LogParser::fileLogArguments(path, maxCount), literalPaths());
    co_return co_await parseInBackground(result.stdoutData, &LogParser::parse);
}

QCoro::Task<CommitInfo> GitRepository::commitDetail(QString sha)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    const ShellResult result = co_await m_shell.runChecked(LogParser::commitDetailArguments(sha));
    // Parsed on the calling thread, since a single commit's output is small. An empty parse means
    // git printed nothing for this revision.
    const QList<CommitInfo> commits = LogParser::parse(result.stdoutData);
    if (commits.isEmpty())
        throw GitRepositoryError::commitNotFound(sha);
    co_return commits.first();
}

QCoro::Task<QStringList> GitRepository::commitIDs(QString base, QString tip)
{
    requireRevision(base, &GitRepositoryError::commitNotFound);
    requireRevision(tip, &GitRepositoryError::commitNotFound);
    const ShellResult result = co_await m_shell.runChecked(LogParser::rangeArguments(base, tip));
    co_return LogParser::parseCommitIDs(result.stdoutData);
}

QCoro::Task<bool> GitRepository::isAncestor(QString ancestor, QString descendant)
{
    requireRevision(ancestor, &GitRepositoryError::commitNotFound);
    requireRevision(descendant, &GitRepositoryError::commitNotFound);
    const QStringList arguments{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), ancestor, descendant};
    // Uses run, not runChecked, because merge-base --is-ancestor answers "no" through its exit
    // status. Any non-zero exit, an error included, gives false.
    const ShellResult result = co_await m_shell.run(arguments);
    co_return result.succeeded();
}

QCoro::Task<std::optional<QString>> GitRepository::forkPoint(QString upstream, QString branch)
{
    requireRevision(upstream, &GitRepositoryError::branchNotFound);
    requireRevision(branch, &GitRepositoryError::branchNotFound);
    const QStringList arguments{QStringLiteral("merge-base"), QStringLiteral("--fork-point"), upstream, branch};
    // When git finds no fork point it exits non-zero or prints nothing, and both cases come back
    // as none.
    co_return trimmedOutput(co_await m_shell.run(arguments));
}

QCoro::Task<std::optional<QString>> GitRepository::nameRelativeToRefs(QString sha)
{
    requireRevision(sha, &GitRepositoryError::commitNotFound);
    const QStringList arguments{QStringLiteral("name-rev"), QStringLiteral("--name-only"),
                                QStringLiteral("--no-undefined"), QStringLiteral("--exclude=tags/*"), sha};
    co_return trimmedOutput(co_await m_shell.run(arguments));
}

QCoro::Task<QList<ReflogEntry>> GitRepository::reflog(int maxCount)
{
    const ShellResult result = co_await m_shell.runChecked(ReflogParser::arguments(maxCount));
    co_return co_await parseInBackground(result.stdoutData, &ReflogParser::parse);
}

QCoro::Task<BranchComparison> GitRepository::compareBranches(QString base, QString compare)
{
    requireRevision(base, &GitRepositoryError::branchNotFound);
    requireRevision(compare, &GitRepositoryError::branchNotFound);
    const GitShell shell = m_shell;
    // Both tasks are created before either is awaited, so the commit listing and the numstat over
    // the three-dot range can run together. A failure in either one throws at its co_await.
    auto listing = shell.runChecked(LogParser::compareArguments(base, compare));
    auto diffing = shell.runChecked(NumstatParser::arguments(base + QStringLiteral("...") + compare));
    const ShellResult commits = co_await std::move(listing);
    const ShellResult files = co_await std::move(diffing);
    // The commit listing is parsed on a worker; the file statistics are parsed inline and added to
    // the same comparison.
    BranchComparison comparison = co_await parseInBackground(commits.stdoutData, &LogParser::parseComparison);
    comparison.files = NumstatParser::parse(files.stdoutData);
    co_return comparison;
}

}  // namespace pallix
