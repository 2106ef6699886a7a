// Changing the working tree and the index: stage, unstage, discard,
// apply-patch, stop-tracking, move, restore, ignore, clean, reset, conflict.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Git/GitRepositoryError.h"
#include "Repository/GitRepository.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QJsonArray>

namespace pallix::cli {

namespace {

// One usage string serves all four sub-commands, so any of their argument errors shows the whole
// set.
const char conflictUsage[] = "conflict show PATH | ours PATH | theirs PATH | resolve PATH";

constexpr char resetUsage[] = "reset SHA [--soft|--mixed|--hard]";

// At most one of --soft, --mixed, --hard.
std::optional<ResetMode> takeResetMode(CliContext& context)
{
    // Each flag is taken in turn, so "--soft --hard" throws on the second one; with no flag the
    // result is empty and the caller falls back to mixed.
    std::optional<ResetMode> mode;
    for (const ResetMode candidate : {ResetMode::soft, ResetMode::mixed, ResetMode::hard}) {
        if (!context.takeFlag(QStringLiteral("--") + resetModeName(candidate)))
            continue;
        if (mode)
            throw usageError(resetUsage);
        mode = candidate;
    }
    return mode;
}

// {"operation": name, "paths": [...]}, without "paths" when there are none.
QJsonObject pathsOperation(const char* name, const QStringList& paths)
{
    QJsonObject object = operation(name);
    if (!paths.isEmpty())
        object.insert(QStringLiteral("paths"), QJsonArray::fromStringList(paths));
    return object;
}

// A single path is shown as the path itself; otherwise a count is shown, so ["a","b","c"] gives "3
// paths".
QString countOf(const QStringList& paths)
{
    return paths.size() == 1 ? paths.first() : QStringLiteral("%1 paths").arg(paths.size());
}

// stage/unstage PATH... | --all
QCoro::Task<int> changeIndex(CliContext& context, bool staging)
{
    // With --all no positional argument is required and paths stays empty, so the JSON has no
    // "paths" key and the sentence says "everything".
    const char* usage = staging ? "stage PATH... | stage --all" : "unstage PATH... | unstage --all";
    const bool all = context.takeFlag(QStringLiteral("--all"));
    const QStringList paths = all ? QStringList() : requireArguments(context, usage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Staging and --all together choose one of four working-tree calls; for example, unstage
    // without --all goes to unstage(paths).
    if (staging && all)
        co_await repository->workingTree().stageAll();
    else if (staging)
        co_await repository->workingTree().stage(paths);
    else if (all)
        co_await repository->workingTree().unstageAll();
    else
        co_await repository->workingTree().unstage(paths);
    const QString what = all ? QStringLiteral("everything") : countOf(paths);
    printDone(context, (staging ? QStringLiteral("Staged ") : QStringLiteral("Unstaged ")) + what + QLatin1Char('.'),
              pathsOperation(staging ? "stage" : "unstage", paths));
    co_return 0;
}

// The whole body of "discard PATH..." and "stop-tracking PATH...".
QCoro::Task<int> runOnPaths(CliContext& context, const char* name, const char* usage,
                            QCoro::Task<void> (WorkingTreeCommands::*change)(QStringList), const char* done)
{
    const QStringList paths = requireArguments(context, usage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await (repository->workingTree().*change)(paths);
    printDone(context, QString::fromLatin1(done).arg(countOf(paths)), pathsOperation(name, paths));
    co_return 0;
}

// It is an error only when both sides are missing. A missing side is omitted from the JSON and
// printed as "(deleted)" in the text form.
QCoro::Task<int> conflictShow(CliContext& context)
{
    const QString path = requireArgument(context, conflictUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const ConflictVersions versions = co_await repository->workingTree().conflictVersions(path);
    if (!versions.ours && !versions.theirs)
        throw CliError(QStringLiteral("'") + path + QStringLiteral("' has no conflict to show."));
    if (context.json()) {
        QJsonObject object;
        if (versions.ours)
            object.insert(QStringLiteral("ours"), *versions.ours);
        if (versions.theirs)
            object.insert(QStringLiteral("theirs"), *versions.theirs);
        context.printJson(object);
        co_return 0;
    }
    const QString deleted = QStringLiteral("(deleted)\n");
    context.print(QStringLiteral("=== ours\n") + versions.ours.value_or(deleted) + QStringLiteral("=== theirs\n")
                  + versions.theirs.value_or(deleted));
    co_return 0;
}

// The JSON uses the same "conflict-resolve" operation as the resolve sub-command, told apart by
// the added "side" key.
QCoro::Task<int> conflictTake(CliContext& context, ConflictSide side)
{
    const QString path = requireArgument(context, conflictUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().resolveConflict(path, side);
    QJsonObject object = pathsOperation("conflict-resolve", {path});
    object.insert(QStringLiteral("side"), conflictSideName(side));
    printDone(context, QStringLiteral("Resolved %1 with %2.").arg(path, conflictSideName(side)), object);
    co_return 0;
}

QCoro::Task<int> conflictOurs(CliContext& context)
{
    // Returns conflictTake's task directly, so all the work runs inside that coroutine.
    return conflictTake(context, ConflictSide::ours);
}

QCoro::Task<int> conflictTheirs(CliContext& context)
{
    return conflictTake(context, ConflictSide::theirs);
}

QCoro::Task<int> conflictResolve(CliContext& context)
{
    const QString path = requireArgument(context, conflictUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().markResolved(path);
    printDone(context, QStringLiteral("Marked %1 resolved.").arg(path), pathsOperation("conflict-resolve", {path}));
    co_return 0;
}

// runSubCommand matches the first word exactly against these names; any other word is a usage
// error.
constexpr SubCommand conflictCommands[] = {
    {"show", &conflictShow},
    {"ours", &conflictOurs},
    {"theirs", &conflictTheirs},
    {"resolve", &conflictResolve},
};

}  // namespace

QCoro::Task<int> stageCommand(CliContext& context)
{
    return changeIndex(context, true);
}

QCoro::Task<int> unstageCommand(CliContext& context)
{
    return changeIndex(context, false);
}

QCoro::Task<int> discardCommand(CliContext& context)
{
    return runOnPaths(context, "discard", "discard PATH...", &WorkingTreeCommands::discardChanges,
                      "Discarded changes to %1.");
}

// A patch file (FILE, relative to -C DIR), or with --stdin a patch text
// applied to the index (--cached) or the work tree, reversed with --reverse.
QCoro::Task<int> applyPatchCommand(CliContext& context)
{
    static constexpr char usage[] = "apply-patch FILE [--index] [--check] | apply-patch --stdin [--cached] [--reverse]";
    // With --stdin the whole of standard input is read before the repository is opened, and
    // --index and --check are not read on this path.
    if (context.takeFlag(QStringLiteral("--stdin"))) {
        const bool cached = context.takeFlag(QStringLiteral("--cached"));
        const bool reverse = context.takeFlag(QStringLiteral("--reverse"));
        context.expectNoMoreArguments();
        const QByteArray patch = readStandardInput();
        const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
        co_await repository->workingTree().applyPatchText(patch, cached, reverse);
        printDone(context, QStringLiteral("Applied the patch."), operation("apply-patch"));
        co_return 0;
    }
    const bool toIndex = context.takeFlag(QStringLiteral("--index"));
    const bool checkOnly = context.takeFlag(QStringLiteral("--check"));
    const QString file = requireArgument(context, usage);
    context.expectNoMoreArguments();
    // As the working-copy screen applies one: checked first, applied only
    // when it applies.
    const std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    WorkingCopyViewModel model(repository);
    // A coroutine that does nothing, so when the model reports the repository changed the command
    // does no reload.
    model.onRepositoryChanged = []() -> QCoro::Task<void> { co_return; };
    co_await model.choosePatchFile(file);
    co_await model.setPatchTargetIsIndex(toIndex);
    // A failed check throws before anything is written; with --check the command stops after this
    // check.
    if (model.patchApply()->check == PatchApplyRequest::Check::fails)
        throw GitRepositoryError::applyPatchFailed(model.patchApply()->failure);
    if (!checkOnly) {
        co_await model.applyChosenPatch();
        // If the model still holds a patch-apply request after applying, it is treated as a
        // failure and its failure text is reported.
        if (model.patchApply())
            throw GitRepositoryError::applyPatchFailed(model.patchApply()->failure);
    }
    printDone(context, checkOnly ? QStringLiteral("The patch applies.") : QStringLiteral("Applied %1.").arg(file),
              operation("apply-patch", {{"file", file}, {"checkOnly", checkOnly}}));
    co_return 0;
}

QCoro::Task<int> stopTrackingCommand(CliContext& context)
{
    return runOnPaths(context, "stop-tracking", "stop-tracking PATH...", &WorkingTreeCommands::stopTracking,
                      "Stopped tracking %1.");
}

QCoro::Task<int> moveCommand(CliContext& context)
{
    const QString from = requireArgument(context, "move FROM TO");
    // FROM and TO are the first and second positionals, in that order.
    const QString to = requireArgument(context, "move FROM TO");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().moveFile(from, to);
    printDone(context, QStringLiteral("Moved %1 to %2.").arg(from, to),
              operation("move", {{"from", from}, {"to", to}}));
    co_return 0;
}

QCoro::Task<int> restoreCommand(CliContext& context)
{
    static constexpr char usage[] = "restore PATH --from REV [--old-path P]";
    const std::optional<QString> revision = context.takeOption(QStringLiteral("--from"));
    const std::optional<QString> oldPath = context.takeOption(QStringLiteral("--old-path"));
    const QString path = requireArgument(context, usage);
    context.expectNoMoreArguments();
    // --from is required even though it is an option; without it the usage error comes before the
    // repository is opened.
    if (!revision)
        throw usageError(usage);
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().restoreFile(path, *revision, oldPath);
    QJsonObject object = pathsOperation("restore", {path});
    object.insert(QStringLiteral("revision"), *revision);
    printDone(context, QStringLiteral("Restored %1 from %2.").arg(path, *revision), object);
    co_return 0;
}

// Patterns as given; with --paths each argument is a file path, ignored
// exactly (anchored at the root, special characters escaped).
QCoro::Task<int> ignoreCommand(CliContext& context)
{
    const bool localOnly = context.takeFlag(QStringLiteral("--local"));
    const bool fromPaths = context.takeFlag(QStringLiteral("--paths"));
    QStringList patterns = requireArguments(context, "ignore PATTERN... [--local] [--paths]");
    context.expectNoMoreArguments();
    if (fromPaths) {
        // Each path becomes an anchored pattern, "/" followed by ignorePatternForName of the path;
        // the text and JSON then show these patterns, not the arguments as given.
        for (QString& pattern : patterns)
            pattern = QLatin1Char('/') + ignorePatternForName(pattern);
    }
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().ignore(patterns, localOnly);
    printDone(context, QStringLiteral("Ignored %1.").arg(patterns.join(QStringLiteral(", "))),
              operation("ignore", {{"patterns", QJsonArray::fromStringList(patterns)}, {"localOnly", localOnly}}));
    co_return 0;
}

QCoro::Task<int> cleanCommand(CliContext& context)
{
    const bool directories = context.takeFlag(QStringLiteral("--dirs"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->workingTree().cleanUntracked(directories, true);
    printDone(context, QStringLiteral("Removed the untracked files."), operation("clean"));
    co_return 0;
}

QCoro::Task<int> resetCommand(CliContext& context)
{
    const std::optional<ResetMode> mode = takeResetMode(context);
    const QString sha = requireArgument(context, resetUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // Without a mode flag the reset is mixed, and the same default is reported in the JSON "mode".
    co_await repository->history().resetToCommit(sha, mode.value_or(ResetMode::mixed));
    // HEAD is read back after the reset; with no current branch, head is an empty string in both
    // outputs.
    const QString head = repository->currentBranch() ? repository->currentBranch()->targetSHA : QString();
    printDone(context, QStringLiteral("HEAD is now at %1.").arg(head.left(7)),
              operation("reset", {{"mode", resetModeName(mode.value_or(ResetMode::mixed))}, {"head", head}}));
    co_return 0;
}

QCoro::Task<int> conflictCommand(CliContext& context)
{
    // The first argument picks one of the conflict sub-commands.
    return runSubCommand(context, conflictCommands, conflictUsage);
}

}  // namespace pallix::cli
