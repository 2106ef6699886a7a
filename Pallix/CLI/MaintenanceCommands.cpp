// Worktrees, submodules, Git LFS and export: worktree remove, submodule ...,
// lfs ..., format-patch, archive.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

#include <QDir>
#include <QJsonArray>

namespace pallix::cli {

namespace {

// Files named on the command line are relative to where pallix-cli runs,
// while git runs in the repository.
QString absoluteFromCurrentFolder(const QString& path)
{
    // cleanPath removes "." and ".." parts. For example, running in /work/repo with "../wt" gives
    // /work/wt.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// These usage strings are what requireArgument and runSubCommand show when arguments are missing
// or wrong.
const char worktreeUsage[] = "worktree remove PATH [--force]";
const char submoduleUsage[] =
    "submodule init PATH | update PATH [--remote] | fetch PATH | add URL PATH [-b BRANCH] | remove PATH";
const char lfsUsage[] = "lfs track PATTERN | pull | status | files [PATH...]";

QCoro::Task<int> worktreeRemove(CliContext& context)
{
    const bool force = context.takeFlag(QStringLiteral("--force"));
    // The path is made absolute here because git runs in the repository and not in the current
    // folder.
    const QString path = absoluteFromCurrentFolder(requireArgument(context, worktreeUsage));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->worktree().removeWorktree(path, force);
    printDone(context, QStringLiteral("Removed worktree ") + path + QLatin1Char('.'),
              operation("remove", {{"path", path}}));
    co_return 0;
}

// runSubCommand picks an entry from this table by the first word after the command.
constexpr SubCommand worktreeCommands[] = {
    {"remove", &worktreeRemove},
};

// Takes URL then PATH, in that order; when -b is not given, branch is nullopt and is passed on as
// such.
QCoro::Task<int> submoduleAdd(CliContext& context)
{
    const std::optional<QString> branch = context.takeOption(QStringLiteral("-b"));
    const QString url = requireArgument(context, submoduleUsage);
    const QString path = requireArgument(context, submoduleUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->submodule().addSubmodule(url, path, branch);
    printDone(context, QStringLiteral("Added submodule ") + path + QLatin1Char('.'),
              operation("add", {{"path", path}}));
    co_return 0;
}

// The whole body of "submodule init|update|fetch|remove PATH".
QCoro::Task<int> runOnSubmodule(CliContext& context, const char* name,
                                QCoro::Task<void> (SubmoduleCommands::*change)(QString), const char* done)
{
    const QString path = requireArgument(context, submoduleUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Calls the chosen member function on the repository's submodule commands. `done` opens the
    // message, for example "Fetched submodule lib/x.".
    co_await (repository->submodule().*change)(path);
    printDone(context, QString::fromLatin1(done) + QStringLiteral(" submodule ") + path + QLatin1Char('.'),
              operation(name, {{"path", path}}));
    co_return 0;
}

QCoro::Task<int> submoduleInit(CliContext& context)
{
    return runOnSubmodule(context, "init", &SubmoduleCommands::initSubmodule, "Initialized");
}

// This command has its own body because --remote needs a second argument, which the one-argument
// member function pointer of runOnSubmodule cannot carry.
QCoro::Task<int> submoduleUpdate(CliContext& context)
{
    const bool toRemote = context.takeFlag(QStringLiteral("--remote"));
    const QString path = requireArgument(context, submoduleUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Without --remote, the call uses updateSubmodule's default for its second argument.
    if (toRemote)
        co_await repository->submodule().updateSubmodule(path, true);
    else
        co_await repository->submodule().updateSubmodule(path);
    printDone(context, QStringLiteral("Updated submodule ") + path + QLatin1Char('.'),
              operation("update", {{"path", path}}));
    co_return 0;
}

QCoro::Task<int> submoduleFetch(CliContext& context)
{
    return runOnSubmodule(context, "fetch", &SubmoduleCommands::fetchSubmodule, "Fetched");
}

QCoro::Task<int> submoduleRemove(CliContext& context)
{
    return runOnSubmodule(context, "remove", &SubmoduleCommands::removeSubmodule, "Removed");
}

constexpr SubCommand submoduleCommands[] = {
    {"init", &submoduleInit},
    {"update", &submoduleUpdate},
    {"fetch", &submoduleFetch},
    {"add", &submoduleAdd},
    {"remove", &submoduleRemove},
};

QCoro::Task<int> lfsTrack(CliContext& context)
{
    // The pattern is passed to git as written and is not turned into an absolute path.
    const QString pattern = requireArgument(context, lfsUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->lfs().lfsTrack(pattern);
    printDone(context, QStringLiteral("Tracking ") + pattern + QStringLiteral(" with LFS."),
              {{QStringLiteral("pattern"), pattern}});
    co_return 0;
}

QCoro::Task<int> lfsPull(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->lfs().lfsPull();
    printDone(context, QStringLiteral("Pulled LFS objects."), operation("pull"));
    co_return 0;
}

QCoro::Task<int> lfsStatus(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const bool installed = co_await repository->lfs().isLFSInstalled();
    // check-attr reads the attributes itself, so this works without git-lfs.
    const QStringList tracked = co_await repository->workingTree().listTrackedFiles();
    const QStringList lfsPaths = co_await repository->lfs().lfsFiles(tracked);
    // LFS counts as in use when any tracked file is an LFS file. The text output prints the count,
    // while the JSON output prints only whether LFS is installed and used.
    const bool usesLFS = !lfsPaths.isEmpty();
    printDone(context,
              QStringLiteral("git-lfs %1; %2 LFS files")
                  .arg(installed ? QStringLiteral("installed") : QStringLiteral("not installed"))
                  .arg(lfsPaths.size()),
              {{QStringLiteral("isInstalled"), installed}, {QStringLiteral("usesLFS"), usesLFS}});
    co_return 0;
}

QCoro::Task<int> lfsFiles(CliContext& context)
{
    QStringList paths = context.takePositionals();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // When no paths are given, every tracked file is checked.
    if (paths.isEmpty())
        paths = co_await repository->workingTree().listTrackedFiles();
    const QStringList lfsPaths = co_await repository->lfs().lfsFiles(paths);
    // The JSON output always prints an array, empty when nothing matched; the text output prints
    // nothing when the list is empty.
    if (context.json())
        context.printJson(QJsonArray::fromStringList(lfsPaths));
    else if (!lfsPaths.isEmpty())
        context.print(lfsPaths.join(QLatin1Char('\n')));
    co_return 0;
}

constexpr SubCommand lfsCommands[] = {
    {"track", &lfsTrack},
    {"pull", &lfsPull},
    {"status", &lfsStatus},
    {"files", &lfsFiles},
};

}  // namespace

// Each of these three commands hands its arguments to runSubCommand with its table and usage
// string.
QCoro::Task<int> worktreeCommand(CliContext& context)
{
    return runSubCommand(context, worktreeCommands, worktreeUsage);
}

QCoro::Task<int> submoduleCommand(CliContext& context)
{
    return runSubCommand(context, submoduleCommands, submoduleUsage);
}

QCoro::Task<int> lfsCommand(CliContext& context)
{
    return runSubCommand(context, lfsCommands, lfsUsage);
}

// With --output, the patches are written to that file, made absolute. Without it, the JSON output
// carries the text decoded as UTF-8, and plain output prints the bytes unchanged. The count
// reported is the number of SHAs named.
QCoro::Task<int> formatPatchCommand(CliContext& context)
{
    const std::optional<QString> output = context.takeOption(QStringLiteral("--output"));
    const QStringList shas = requireArguments(context, "format-patch SHA... [--output FILE]");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QByteArray patches = co_await repository->history().formatPatches(shas);
    if (output) {
        const QString file = absoluteFromCurrentFolder(*output);
        co_await CliServices::instance().gitRunner()->write(patches, file, false);
        printDone(context, QStringLiteral("Wrote %1 patches to %2.").arg(shas.size()).arg(file),
                  {{QStringLiteral("count"), int(shas.size())}, {QStringLiteral("file"), file}});
    } else if (context.json()) {
        context.printJson(QJsonObject{{QStringLiteral("count"), int(shas.size())},
                                      {QStringLiteral("patch"), QString::fromUtf8(patches)}});
    } else {
        context.printBytes(patches);
    }
    co_return 0;
}

QCoro::Task<int> archiveCommand(CliContext& context)
{
    // REV is passed to git as written, while FILE is made absolute from the current folder.
    const char archiveUsage[] = "archive REV FILE";
    const QString revision = requireArgument(context, archiveUsage);
    const QString file = absoluteFromCurrentFolder(requireArgument(context, archiveUsage));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->history().archive(revision, file);
    printDone(context, QStringLiteral("Archived ") + revision + QStringLiteral(" to ") + file + QLatin1Char('.'),
              {{QStringLiteral("revision"), revision}, {QStringLiteral("file"), file}});
    co_return 0;
}

}  // namespace pallix::cli
