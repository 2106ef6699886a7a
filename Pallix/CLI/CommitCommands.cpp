// The working copy as its screen sees it, and committing through it.
#include "Commands.h"
#include "RecordJson.h"
#include "RecordTable.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Workspace/WorkingCopyViewModel.h"

namespace pallix::cli {

namespace {

// The screen's model over the repository the command works in, loaded.
QCoro::Task<std::unique_ptr<WorkingCopyViewModel>> loadedWorkingCopy(std::shared_ptr<GitRepository> repository)
{
    // The model takes over the repository pointer. refresh reports failure through errorMessage
    // instead of throwing, so the message is rethrown here as a CliError, and every caller gets
    // either a loaded model or an exception.
    auto model = std::make_unique<WorkingCopyViewModel>(std::move(repository));
    co_await model->refresh();
    if (model->errorMessage())
        throw CliError(*model->errorMessage());
    co_return model;
}

// What keeps the commit button disabled, in the screen's words where it has
// them; none when committing is possible.
std::optional<QString> commitBlocker(const WorkingCopyViewModel& model)
{
    // The checks run in this order, so the first one that applies wins: with no subject and
    // conflicted files both present, the subject message is the one shown. Anything canCommit
    // rejects that is neither of those is reported as nothing staged.
    if (model.canCommit())
        return std::nullopt;
    if (!model.hasSubject())
        return QStringLiteral("Please enter a commit subject.");
    if (!model.conflictedFiles().isEmpty())
        return QStringLiteral("Resolve the conflicted files before committing.");
    return QStringLiteral("There is nothing to commit: no changes are staged. Stage the changes to commit first.");
}

QJsonArray entriesJson(const QList<StatusEntry>& entries)
{
    return toJson(entries);
}

QString groupText(const QString& title, const QList<StatusEntry>& entries)
{
    // Example: title "Staged" with a.txt and b.txt gives "Staged (2)", "  a.txt" and "  b.txt" on
    // three lines; an empty list gives only the header "Staged (0)".
    QStringList lines{QStringLiteral("%1 (%2)").arg(title).arg(entries.size())};
    for (const StatusEntry& entry : entries)
        lines.append(QStringLiteral("  ") + entry.path);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QCoro::Task<int> changesCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    const std::unique_ptr<WorkingCopyViewModel> model = co_await loadedWorkingCopy(repository);
    const std::optional<QString> blocker = commitBlocker(*model);
    if (context.json()) {
        QJsonObject object{
            {QStringLiteral("staged"), entriesJson(model->stagedFiles())},
            {QStringLiteral("unstaged"), entriesJson(model->unstagedFiles())},
            {QStringLiteral("conflicted"), entriesJson(model->conflictedFiles())},
            {QStringLiteral("commitButtonTitle"), model->commitButtonTitle()},
            {QStringLiteral("canCommit"), model->canCommit()},
        };
        context.printJson(object);
        co_return 0;
    }
    // Text output lists all three groups, even empty ones, with conflicted first, and ends with a
    // line such as "[title] cannot commit".
    const QStringList sections{
        groupText(QStringLiteral("Conflicted"), model->conflictedFiles()),
        groupText(QStringLiteral("Staged"), model->stagedFiles()),
        groupText(QStringLiteral("Unstaged"), model->unstagedFiles()),
        QStringLiteral("[%1] %2").arg(model->commitButtonTitle(),
                                      model->canCommit() ? QStringLiteral("can commit")
                                                         : QStringLiteral("cannot commit")),
    };
    context.print(sections.join(QLatin1Char('\n')));
    co_return 0;
}

QCoro::Task<int> commitCommand(CliContext& context)
{
    // A missing -m or --body leaves an empty string; an empty subject is caught by commitBlocker
    // below rather than here.
    const QString subject = context.takeOption(QStringLiteral("-m")).value_or(QString());
    const QString body = context.takeOption(QStringLiteral("--body")).value_or(QString());
    const bool amend = context.takeFlag(QStringLiteral("--amend"));
    const bool sign = context.takeFlag(QStringLiteral("--sign"));
    const bool signOff = context.takeFlag(QStringLiteral("--signoff"));
    context.expectNoMoreArguments();
    const std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    const std::unique_ptr<WorkingCopyViewModel> model = co_await loadedWorkingCopy(repository);
    // The command reads the new commit itself; no screen needs reloading.
    model->onRepositoryChanged = []() -> QCoro::Task<void> { co_return; };
    model->setCommitSubject(subject);
    model->setCommitBody(body);
    // Every setting is applied before commitBlocker reads canCommit, so the check sees the commit
    // as it will be made, amend included.
    co_await model->setAmend(amend);
    model->setSignCommit(sign);
    model->setSignOff(signOff);
    if (const std::optional<QString> blocker = commitBlocker(*model))
        throw CliError(*blocker);
    co_await model->commit();
    // A failed commit is reported the same way a failed refresh is, through errorMessage.
    if (model->errorMessage())
        throw CliError(*model->errorMessage());

    // HEAD is read back after committing. With no current branch the label falls back to "HEAD",
    // and only the first seven characters of the id are printed, e.g. "[main 1a2b3c4] Fix a typo".
    const CommitInfo commit = co_await repository->history().commitDetail(QStringLiteral("HEAD"));
    const QString branch = repository->currentBranch() ? repository->currentBranch()->name : QStringLiteral("HEAD");
    printDone(context, QStringLiteral("[%1 %2] %3").arg(branch, commit.id.left(7), commit.summary), toJson(commit));
    co_return 0;
}

}  // namespace pallix::cli
