// Rewriting history: reword, squash, drop, and an interactive rebase from a
// todo file.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Workspace/InteractiveRebaseViewModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace pallix::cli {

namespace {

// Usage texts passed to `requireArgument` and `usageError` when the arguments don't fit.
const char rewordUsage[] = "reword REV -m MESSAGE";
const char squashUsage[] = "squash REV... [-m MESSAGE]";
const char rebaseInteractiveUsage[] = "rebase-interactive (BASE | --root) --todo FILE";

// The rewrites take full hashes: whatever the user typed ("HEAD~2", a short
// hash) is resolved first.
QCoro::Task<QString> fullHash(GitRepository& repository, QString revision)
{
    // `commitDetail` resolves the revision, and its `id` is the full hash used in place of the
    // typed text.
    const CommitInfo commit = co_await repository.history().commitDetail(revision);
    co_return commit.id;
}

QCoro::Task<QStringList> fullHashes(GitRepository& repository, QStringList revisions)
{
    QStringList hashes;
    // Resolves one revision at a time in argument order, so `hashes[i]` always belongs to
    // `revisions[i]`.
    for (const QString& revision : std::as_const(revisions)) {
        const QString hash = co_await fullHash(repository, revision);
        hashes.append(hash);
    }
    co_return hashes;
}

// A todo in git's syntax: "pick SHA", "reword SHA NEW MESSAGE", "edit SHA",
// "squash SHA", "fixup SHA", "drop SHA" (or their one-letter forms), one per
// line; blank lines, "#" comments and "noop" are skipped. Words after the
// hash of any other step are ignored, as git ignores the subject it writes
// there. A reword's new message is the rest of its line, in which "\n"
// stands for a line break. A blank one is refused unless `blankMessages`
// lets it through (for a plan that is checked later).
QList<RebaseStep> parseTodo(const QString& text, bool blankMessages = false)
{
    // Static, so the pattern is compiled once and reused across calls.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QList<RebaseStep> steps;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Numbering starts at 1 so that the error messages match the line numbers an editor shows.
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        const QString line = lines[number - 1].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line == QLatin1String("noop"))
            continue;
        // Splitting on runs of whitespace makes the columns independent of how many spaces or tabs
        // separate them: `words[0]` is the verb and `words[1]` the commit.
        const QStringList words = line.split(whitespace);
        const QString where = QStringLiteral("Line %1 of the todo file").arg(number);
        const std::optional<RebaseAction> action = rebaseActionFromName(words.first());
        if (!action)
            throw CliError(where + QStringLiteral(": unknown step '") + words.first() + QStringLiteral("'."));
        if (words.size() < 2)
            throw CliError(where + QStringLiteral(" names no commit."));
        // The commit is kept as typed; the callers replace it with a full hash after the
        // repository is opened.
        RebaseStep step{words[1], *action, std::nullopt};
        if (*action == RebaseAction::reword) {
            // The message starts after the verb, the hash and the space behind it.
            const qsizetype start = line.indexOf(words[1], words.first().size()) + words[1].size();
            QString message = line.mid(start).trimmed();
            // The two characters backslash and n become a real line break, so "One\nTwo" yields a
            // two-line message.
            message.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            if (message.isEmpty() && !blankMessages)
                throw CliError(where + QStringLiteral(": Reworded commits need a message."));
            step.message = message;
        }
        steps.append(step);
    }
    return steps;
}

QString readTodoFile(const CliContext& context, const QString& file)
{
    // A relative path is resolved against the command's directory, not the process's working
    // directory.
    QFile todo(QDir(context.directory()).absoluteFilePath(file));
    if (!todo.open(QIODevice::ReadOnly))
        throw CliError(QStringLiteral("Can't read the todo file ") + file + QStringLiteral(": ")
                            + todo.errorString());
    return QString::fromUtf8(todo.readAll());
}

const char rebasePlanUsage[] = "rebase-plan BASE --todo FILE [--run]";

// Lays the plan over the model as a user would: each planned commit moved to
// its place and given its action; commits the plan leaves out are dropped,
// as git drops the lines removed from its todo.
void applyPlan(InteractiveRebaseViewModel& model, const QList<RebaseStep>& plan)
{
    for (int position = 0; position < plan.size(); ++position) {
        int row = -1;
        // The search starts at `position`, because rows above it are already placed. A commit
        // planned twice is therefore not found the second time and raises the error. For example,
        // with rows [A, B, C] and plan [C, A], C moves from row 2 to row 0 giving [C, A, B], A is
        // then found at row 1, and B is dropped.
        for (int i = position; i < model.steps().size(); ++i) {
            if (model.steps()[i].sha == plan[position].sha)
                row = i;
        }
        if (row < 0)
            throw CliError(plan[position].sha.left(7)
                           + QStringLiteral(" is not above the base on the current branch, or is planned twice."));
        // The step is moved first, so that the action and message are set on the row at its new
        // position.
        model.move({row}, position);
        model.setAction(position, plan[position].action);
        model.setMessage(position, plan[position].message);
    }
    // Every row past the plan's length is a commit the plan did not mention.
    for (int row = int(plan.size()); row < model.steps().size(); ++row)
        model.setAction(row, RebaseAction::drop);
}

QJsonObject planJson(const InteractiveRebaseViewModel& model)
{
    QJsonArray steps;
    for (const RebaseStep& step : model.steps()) {
        QJsonObject object{{QStringLiteral("sha"), step.sha}, {QStringLiteral("action"), rebaseActionName(step.action)}};
        // "message" is written only for steps that carry one, so only rewords have it.
        if (step.message)
            object.insert(QStringLiteral("message"), *step.message);
        steps.append(object);
    }
    QJsonObject object{{QStringLiteral("base"), model.base().id},
                       {QStringLiteral("steps"), steps},
                       {QStringLiteral("summary"), model.summary()},
                       {QStringLiteral("todo"), model.todoText()},
                       {QStringLiteral("hasChanges"), model.hasChanges()}};
    // "validationError" appears only when the model reports a problem.
    if (const std::optional<QString> error = model.validationError())
        object.insert(QStringLiteral("validationError"), *error);
    return object;
}

}  // namespace

QCoro::Task<int> rebasePlanCommand(CliContext& context)
{
    const std::optional<QString> todoFile = context.takeOption(QStringLiteral("--todo"));
    const bool run = context.takeFlag(QStringLiteral("--run"));
    const std::optional<QString> base = context.takePositional();
    context.expectNoMoreArguments();
    if (!todoFile || !base)
        throw usageError(rebasePlanUsage);
    // Parsed with blank messages allowed, so a blank reword is reported by the model's validation
    // instead of stopping the parse. The file is read before the repository is opened, so a
    // missing file fails first.
    QList<RebaseStep> plan = parseTodo(readTodoFile(context, *todoFile), true);
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const CommitInfo baseCommit = co_await repository->history().commitDetail(*base);
    // Every step's commit becomes a full hash so that `applyPlan` can compare it with the commits'
    // ids.
    for (RebaseStep& step : plan)
        step.sha = co_await fullHash(*repository, step.sha);
    // The commits above the base, oldest first: the order they are replayed in.
    QStringList ids = co_await repository->history().commitIDs(baseCommit.id, QStringLiteral("HEAD"));
    std::reverse(ids.begin(), ids.end());
    QList<CommitInfo> commits;
    for (const QString& id : std::as_const(ids))
        commits.append(co_await repository->history().commitDetail(id));

    InteractiveRebaseViewModel model(baseCommit, commits);
    applyPlan(model, plan);
    const std::optional<QString> error = model.validationError();
    if (context.json()) {
        context.printJson(planJson(model));
    } else {
        if (error)
            context.print(QStringLiteral("validationError: ") + *error);
        context.print(model.summary());
        context.print(model.todoText().chopped(1));
    }
    // An invalid plan exits 1 and is never run, even with `--run`.
    if (error)
        co_return 1;
    if (!run)
        co_return 0;
    // Runs the model's steps, including the drops that `applyPlan` added for unmentioned commits.
    co_await repository->rewrite().rebaseInteractive(baseCommit.id, model.steps());
    if (!context.json())
        context.print(repository->repositoryState() == RepositoryState::normal
                          ? QStringLiteral("Rebased %1 commits.").arg(model.steps().size())
                          : QStringLiteral("The rebase stopped; continue it with \"continue\" or give up with \"abort\"."));
    // Exits 1 when the rebase stops partway, unlike rebase-interactive, which exits 0 and reports
    // the state instead.
    co_return repository->repositoryState() == RepositoryState::normal ? 0 : 1;
}

QCoro::Task<int> rewordCommand(CliContext& context)
{
    const std::optional<QString> message = context.takeOption(QStringLiteral("-m"));
    const QString revision = requireArgument(context, rewordUsage);
    context.expectNoMoreArguments();
    // `-m` is checked after the other arguments, so an extra argument is reported before a missing
    // message.
    if (!message)
        throw usageError(rewordUsage);
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QString sha = co_await fullHash(*repository, revision);
    co_await repository->rewrite().rewordCommit(sha, *message);
    printDone(context, QStringLiteral("Reworded %1.").arg(sha.left(7)),
              operation("reword", {{"sha", sha}, {"head", repository->currentBranch()->targetSHA}}));
    co_return 0;
}

QCoro::Task<int> squashCommand(CliContext& context)
{
    const std::optional<QString> message = context.takeOption(QStringLiteral("-m"));
    const QStringList revisions = requireArguments(context, squashUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QStringList shas = co_await fullHashes(*repository, revisions);
    // `message` stays nullopt without `-m`, and is passed through as such.
    co_await repository->rewrite().squashCommits(shas, message);
    printDone(context,
              shas.size() == 1 ? QStringLiteral("Squashed %1 into its parent.").arg(shas.first().left(7))
                               : QStringLiteral("Squashed %1 commits.").arg(shas.size()),
              operation("squash", {{"shas", QJsonArray::fromStringList(shas)},
                                   {"head", repository->currentBranch()->targetSHA}}));
    co_return 0;
}

QCoro::Task<int> dropCommand(CliContext& context)
{
    const QString revision = requireArgument(context, "drop REV");
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QString sha = co_await fullHash(*repository, revision);
    co_await repository->rewrite().dropCommit(sha);
    printDone(context, QStringLiteral("Dropped %1.").arg(sha.left(7)),
              operation("drop", {{"sha", sha}, {"head", repository->currentBranch()->targetSHA}}));
    co_return 0;
}

QCoro::Task<int> rebaseInteractiveCommand(CliContext& context)
{
    const std::optional<QString> todoFile = context.takeOption(QStringLiteral("--todo"));
    const bool root = context.takeFlag(QStringLiteral("--root"));
    const std::optional<QString> base = context.takePositional();
    context.expectNoMoreArguments();
    // Exactly one of BASE and `--root` must be given: `root == bool(base)` is true when both or
    // neither are present. With `--root`, `base` stays nullopt and is passed as such.
    if (!todoFile || root == bool(base))
        throw usageError(rebaseInteractiveUsage);
    // Unlike rebase-plan, blank reword messages are refused here at parse time.
    QList<RebaseStep> steps = parseTodo(readTodoFile(context, *todoFile));
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    for (RebaseStep& step : steps)
        step.sha = co_await fullHash(*repository, step.sha);
    co_await repository->rewrite().rebaseInteractive(base, steps);
    // The state is read after the rebase and included in the JSON; the command exits 0 even when
    // the rebase stopped.
    const RepositoryState state = repository->repositoryState();
    QJsonObject object = operation("rebase-interactive", {{"steps", int(steps.size())},
                                                          {"repositoryState", repositoryStateName(state)}});
    if (base)
        object.insert(QStringLiteral("onto"), *base);
    const QString done = state == RepositoryState::normal
        ? QStringLiteral("Rebased %1 commits.").arg(steps.size())
        : QStringLiteral("The rebase stopped; continue it with \"continue\" or give up with \"abort\".");
    printDone(context, done, object);
    co_return 0;
}

}  // namespace pallix::cli
