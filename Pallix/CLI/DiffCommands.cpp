// Commands that show changes: the working copy's, a commit's and a stash's
// diffs, patches and line statistics.
#include "CliServices.h"
#include "Commands.h"
#include "RecordOutput.h"
#include "WriteCommandSupport.h"

#include "Repository/GitRepository.h"

namespace pallix::cli {

namespace {

std::optional<StatusEntry> entryFor(const QList<StatusEntry>& entries, const QString& path)
{
    for (const StatusEntry& entry : entries) {
        if (entry.path == path)
            return entry;
    }
    return std::nullopt;
}

// The status of `path` decides how it is diffed (an untracked file against
// nothing); a path that status does not list is unchanged. Only that path is
// asked about, unless it is staged as added or deleted: it may be half of a
// rename, which only the whole status pairs up.
QCoro::Task<StatusEntry> statusEntry(GitRepository& repository, QString path)
{
    std::optional<StatusEntry> entry = entryFor(co_await repository.workingTree().statusOfPath(path), path);
    if (entry && (entry->indexStatus == FileStatus::added || entry->indexStatus == FileStatus::deleted))
        entry = entryFor(co_await repository.workingTree().status(), path);
    co_return entry.value_or(StatusEntry{path, path, FileStatus::unmodified, FileStatus::unmodified});
}

// Only an untracked file is diffed differently (against nothing), and only
// on the unstaged side. A path git prints a diff for is tracked: its status
// is asked for only when there is none, to tell an unchanged file from an
// untracked one.
QCoro::Task<DiffResult> diffOfPath(GitRepository& repository, QString path, bool staged, bool ignoreWhitespace)
{
    const StatusEntry asTracked{path, path, FileStatus::unmodified, FileStatus::unmodified};
    DiffResult tracked = co_await repository.diff().diff(asTracked, staged, ignoreWhitespace);
    if (staged || !tracked.sections.isEmpty())
        co_return tracked;
    const StatusEntry entry = co_await statusEntry(repository, path);
    if (entry.workdirStatus != FileStatus::untracked)
        co_return tracked;
    co_return co_await repository.diff().diff(entry, staged, ignoreWhitespace);
}

}  // namespace

QCoro::Task<int> diffCommand(CliContext& context)
{
    const bool staged = context.takeFlag(QStringLiteral("--staged"));
    const bool ignoreWhitespace = context.takeFlag(QStringLiteral("--ignore-whitespace"));
    const QString path = requireArgument(context, "diff PATH [--staged] [--ignore-whitespace]");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await diffOfPath(*repository, path, staged, ignoreWhitespace));
    co_return 0;
}

QCoro::Task<int> diffCommitCommand(CliContext& context)
{
    const QString sha = requireArgument(context, "diff-commit SHA [PATH]");
    const std::optional<QString> path = context.takePositional();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    if (path)
        printValue(context, co_await repository->diff().diffForCommit(sha, *path));
    else
        printValue(context, co_await repository->diff().diffForCommit(sha));
    co_return 0;
}

QCoro::Task<int> filesInCommitCommand(CliContext& context)
{
    const QString sha = requireArgument(context, "files-in-commit SHA");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->diff().filesInCommit(sha));
    co_return 0;
}

QCoro::Task<int> stashDiffCommand(CliContext& context)
{
    const std::optional<int> index = context.takeIntPositional(QStringLiteral("stash-diff"));
    if (!index)
        throw usageError("stash-diff INDEX");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->stash().stashDiff(*index));
    co_return 0;
}

QCoro::Task<int> patchCommand(CliContext& context)
{
    const bool staged = context.takeFlag(QStringLiteral("--staged"));
    const QStringList paths = requireArguments(context, "patch [--staged] PATH...");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QByteArray patch = co_await repository->diff().patch(paths, staged);
    if (context.json())
        context.printJson(QJsonObject{{QStringLiteral("patch"), QString::fromUtf8(patch)}});
    else
        context.printBytes(patch);
    co_return 0;
}

QCoro::Task<int> numstatCommand(CliContext& context)
{
    const QString range = requireArgument(context, "numstat RANGE");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->diff().numstat(range));
    co_return 0;
}

QCoro::Task<int> shortstatCommand(CliContext& context)
{
    const QString range = requireArgument(context, "shortstat RANGE");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    printValue(context, co_await repository->diff().shortstat(range));
    co_return 0;
}

}  // namespace pallix::cli
