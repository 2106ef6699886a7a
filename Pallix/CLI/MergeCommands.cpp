// Merge, rebase, cherry-pick, revert, bisect, and continuing or aborting
// whatever of them is in progress.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

namespace pallix::cli {

namespace {

// Implements the commands that start, step through, continue or abort repository operations that
// can stay in progress: merge, rebase, cherry-pick, revert and bisect. Each command checks its
// arguments first, then opens the repository, awaits one call on its merge() commands, and reports
// through printOutcome. printOutcome reads the repository state again after the call, so the text
// and JSON say whether the operation stopped part-way. The four revision commands share
// runOnRevision through a pointer to a MergeCommands member. The bisect sub-words are dispatched
// through the bisectCommands table. continue and abort read the state before acting, so they can
// refuse when there is nothing to do and can name what they finished.
const char bisectUsage[] = "bisect start | good [REV] | bad [REV] | reset | log";

// The confirmation of an operation that may leave something in progress.
void printOutcome(CliContext& context, const GitRepository& repository, const QString& text, QJsonObject object)
{
    // The state is read after the operation has been awaited. A merge that stops with conflicts
    // therefore gets " (… in progress)" added to its line, and its state is also recorded under
    // "repositoryState" in the JSON.
    const RepositoryState state = repository.repositoryState();
    object.insert(QStringLiteral("repositoryState"), repositoryStateName(state));
    QString line = text;
    if (state != RepositoryState::normal)
        line += QStringLiteral(" (%1 in progress)").arg(repositoryStateDisplayName(state));
    printDone(context, line, object);
}

// The whole body of "merge BRANCH", "cherry-pick REV" and the like.
QCoro::Task<int> runOnRevision(CliContext& context, const char* name, const char* usage,
                               QCoro::Task<void> (MergeCommands::*change)(QString), const char* done)
{
    // Arguments are taken and checked before the repository is opened, so a usage error never
    // reaches the repository. `usage` is passed to requireArgument for when the revision is
    // missing.
    const QString revision = requireArgument(context, usage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // `.*change` applies the member pointer to the MergeCommands object from merge(). The
    // pointed-to method must take the revision as a QString and return Task<void>.
    co_await (repository->merge().*change)(revision);
    // `done` holds one %1 for the revision. For example, "Merged %1." with "main" gives "Merged
    // main.".
    printOutcome(context, *repository, QString::fromLatin1(done).arg(revision),
                 operation(name, {{"revision", revision}}));
    co_return 0;
}

QCoro::Task<int> bisectStart(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->merge().bisectStart();
    printOutcome(context, *repository, QStringLiteral("Started bisecting."),
                 operation("bisect-start"));
    co_return 0;
}

QCoro::Task<int> bisectMark(CliContext& context, bool good)
{
    // The revision is optional. When it is absent, nullopt is passed to the facade, the text names
    // HEAD and the JSON leaves out "revision".
    const std::optional<QString> revision = context.takePositional();
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    if (good)
        co_await repository->merge().bisectGood(revision);
    else
        co_await repository->merge().bisectBad(revision);
    const QString mark = good ? QStringLiteral("good") : QStringLiteral("bad");
    QJsonObject object = operation(good ? "bisect-good" : "bisect-bad");
    if (revision)
        object.insert(QStringLiteral("revision"), *revision);
    // For example, "bisect bad" with no revision prints "Marked HEAD bad.", and "bisect good v1"
    // prints "Marked v1 good.".
    printOutcome(context, *repository,
                 QStringLiteral("Marked %1 %2.").arg(revision.value_or(QStringLiteral("HEAD")), mark), object);
    co_return 0;
}

QCoro::Task<int> bisectGood(CliContext& context)
{
    // This wrapper is not a coroutine itself. It hands back bisectMark's task so that it fits the
    // SubCommand table's handler shape.
    return bisectMark(context, true);
}

QCoro::Task<int> bisectBad(CliContext& context)
{
    return bisectMark(context, false);
}

QCoro::Task<int> bisectReset(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->merge().bisectReset();
    printOutcome(context, *repository, QStringLiteral("Ended bisecting."),
                 operation("bisect-reset"));
    co_return 0;
}

QCoro::Task<int> bisectLog(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QString log = co_await repository->merge().bisectLog();
    // In JSON mode the log is always printed, even when empty. Plain text prints nothing for an
    // empty log.
    if (context.json())
        context.printJson(QJsonObject{{QStringLiteral("log"), log}});
    else if (!log.isEmpty())
        context.print(log);
    co_return 0;
}

// Maps the word after "bisect" to its handler. runSubCommand gets this table together with
// bisectUsage.
constexpr SubCommand bisectCommands[] = {
    {"start", &bisectStart}, {"good", &bisectGood}, {"bad", &bisectBad},
    {"reset", &bisectReset}, {"log", &bisectLog},
};

}  // namespace

QCoro::Task<int> mergeCommand(CliContext& context)
{
    return runOnRevision(context, "merge", "merge BRANCH", &MergeCommands::merge, "Merged %1.");
}

QCoro::Task<int> rebaseCommand(CliContext& context)
{
    return runOnRevision(context, "rebase", "rebase ONTO", &MergeCommands::rebase, "Rebased onto %1.");
}

QCoro::Task<int> cherryPickCommand(CliContext& context)
{
    return runOnRevision(context, "cherry-pick", "cherry-pick REV", &MergeCommands::cherryPick, "Cherry-picked %1.");
}

QCoro::Task<int> revertCommand(CliContext& context)
{
    return runOnRevision(context, "revert", "revert REV", &MergeCommands::revert, "Reverted %1.");
}

QCoro::Task<int> continueCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // The state is captured before continuing because it can change afterwards. The message and
    // the "continued" field name the operation that was in progress when the command ran.
    const RepositoryState before = repository->repositoryState();
    // A bisect is refused here because it is stepped with good/bad. abort, by contrast, accepts
    // it.
    if (before == RepositoryState::normal || before == RepositoryState::bisect)
        throw CliError(QStringLiteral("Nothing to continue: no merge, rebase, cherry-pick or revert is in progress."));
    co_await repository->merge().continueOperation();
    printOutcome(context, *repository, QStringLiteral("Continued the %1.").arg(repositoryStateDisplayName(before)),
                 operation("continue", {{"continued", repositoryStateName(before)}}));
    co_return 0;
}

QCoro::Task<int> abortCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const RepositoryState before = repository->repositoryState();
    // Only the normal state is refused, so abort also ends a bisect.
    if (before == RepositoryState::normal)
        throw CliError(
            QStringLiteral("Nothing to abort: no merge, rebase, cherry-pick, revert or bisect is in progress."));
    co_await repository->merge().abortOperation();
    printOutcome(context, *repository, QStringLiteral("Aborted the %1.").arg(repositoryStateDisplayName(before)),
                 operation("abort", {{"aborted", repositoryStateName(before)}}));
    co_return 0;
}

QCoro::Task<int> bisectCommand(CliContext& context)
{
    return runSubCommand(context, bisectCommands, bisectUsage);
}

}  // namespace pallix::cli
