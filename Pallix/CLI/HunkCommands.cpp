// Hunks and lines of one file's working-copy diff: listing them, staging,
// unstaging and discarding them, and saving files as a patch, all through
// the working-copy screen's model.
#include "Commands.h"
#include "RecordJson.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace pallix::cli {

namespace {

// Returns the unified-diff marker for a line: '+', '-', or a space for a context line. The return
// after the switch also covers any value outside the enum.
QString lineMarker(DiffLineType type)
{
    switch (type) {
    case DiffLineType::addition: return QStringLiteral("+");
    case DiffLineType::deletion: return QStringLiteral("-");
    case DiffLineType::context: break;
    }
    return QStringLiteral(" ");
}

// The model over the command's repository with PATH selected on `side`.
struct SelectedFile {
    // Holds the repository alongside the model that was built on it, so the caller keeps both for
    // as long as it uses the model.
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<WorkingCopyViewModel> model;
};

QCoro::Task<SelectedFile> selectFile(const CliContext& context, const QString& path, DiffSide side)
{
    // Refreshes the status, finds the entry whose path matches exactly, and selects its diff on
    // `side`. If several entries share the path, the last one wins. A path with no status entry,
    // or with no diff, fails with an error.
    SelectedFile selected;
    selected.repository = co_await openRepository(context);
    selected.model = std::make_unique<WorkingCopyViewModel>(selected.repository);
    selected.model->setDefaults(&CliServices::instance().defaults());
    co_await selected.model->refresh();
    std::optional<StatusEntry> entry;
    for (const StatusEntry& candidate : selected.model->statusEntries()) {
        if (candidate.path == path)
            entry = candidate;
    }
    if (!entry)
        throw CliError(QStringLiteral("'%1' has no changes.").arg(path));
    co_await selected.model->select(*entry, side);
    if (!selected.model->currentDiff())
        throw CliError(selected.model->errorMessage().value_or(QStringLiteral("'%1' has no diff to show.").arg(path)));
    co_return selected;
}

QList<DiffLine> chosenLines(const HunkData& hunk, const QString& indexes)
{
    QList<DiffLine> lines;
    for (const QString& word : indexes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = word.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= hunk.lines.size())
            throw UsageError(QStringLiteral("No line %1 in this hunk.").arg(word.trimmed()));
        lines.append(hunk.lines[index]);
    }
    return lines;
}

// Asks on the terminal; anything but "y" or "yes" is no.
bool confirmedOnTerminal(const QString& question)
{
    // The prompt goes to stderr so that stdout carries only the command's output, and it is
    // flushed before reading. End of input counts as no, and at most 15 characters of the answer
    // are read.
    std::fprintf(stderr, "%s [y/N] ", qUtf8Printable(question));
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    const QString word = QString::fromLatin1(answer).trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes");
}

// Runs one action on one hunk of PATH, or on the lines of it chosen with --lines, which the line
// actions require.
QCoro::Task<int> hunkAction(CliContext& context, HunkAction action)
{
    const QString path = context.takePositional().value_or(QString());
    const std::optional<int> index = context.takeIntPositional(QStringLiteral("the hunk"));
    const std::optional<QString> lineList = context.takeOption(QStringLiteral("--lines"));
    const bool yes = context.takeFlag(QStringLiteral("--yes"));
    context.expectNoMoreArguments();
    if (path.isEmpty() || !index)
        throw UsageError(QStringLiteral("Name a file and a hunk."));
    if (actsOnLines(action) && !lineList)
        throw UsageError(QStringLiteral("Name the lines with --lines I,J,..."));

    // Unstaging works on the staged diff; staging and discarding work on the unstaged diff.
    const DiffSide side =
        action == HunkAction::unstageHunk || action == HunkAction::unstageLines ? DiffSide::staged : DiffSide::unstaged;
    SelectedFile selected = co_await selectFile(context, path, side);
    WorkingCopyViewModel& model = *selected.model;
    const QList<HunkData>& hunks = model.currentDiff()->hunks;
    if (*index >= hunks.size())
        throw CliError(QStringLiteral("'%1' has no hunk %2.").arg(path).arg(*index));
    const HunkData hunk = hunks[*index];
    const QList<DiffLine> lines = lineList ? chosenLines(hunk, *lineList) : QList<DiffLine>();

    // Replaced with a coroutine that does nothing, so a change made by the action starts no
    // further work in the model.
    model.onRepositoryChanged = []() -> QCoro::Task<void> { co_return; };
    co_await model.performHunkAction(action, hunk, lines);
    // A discard is held as pending until it is confirmed. --yes skips the question, and answering
    // no leaves the files as they were and ends the command with an error.
    if (const std::optional<PendingHunkDiscard> pending = model.pendingHunkDiscard()) {
        if (!yes && !confirmedOnTerminal(pending->title()))
            throw CliError(QStringLiteral("Nothing was discarded."));
        co_await model.confirmHunkDiscard(false);
    }
    // Reports an error from either the action or the confirmation.
    if (model.errorMessage())
        throw CliError(*model.errorMessage());
    printDone(context, QStringLiteral("Done."), QJsonObject{{QStringLiteral("path"), path}});
    co_return 0;
}

}  // namespace

// The JSON output adds each hunk's index. The text output prints "hunk I HEADER" and then each
// line with its index right-aligned in four columns, its marker and its content, for example "   3
// +text". These are the indexes that hunk and --lines accept.
QCoro::Task<int> hunksCommand(CliContext& context)
{
    const bool staged = context.takeFlag(QStringLiteral("--staged"));
    const QString path = context.takePositional().value_or(QString());
    context.expectNoMoreArguments();
    if (path.isEmpty())
        throw UsageError(QStringLiteral("Name a file."));
    const SelectedFile selected = co_await selectFile(context, path, staged ? DiffSide::staged : DiffSide::unstaged);
    const QList<HunkData>& hunks = selected.model->currentDiff()->hunks;
    if (context.json()) {
        QJsonArray array;
        for (qsizetype i = 0; i < hunks.size(); ++i) {
            QJsonObject hunk = toJson(hunks[i]);
            hunk.insert(QStringLiteral("index"), int(i));
            array.append(hunk);
        }
        context.printJson(array);
        co_return 0;
    }
    QStringList text;
    for (qsizetype i = 0; i < hunks.size(); ++i) {
        text.append(QStringLiteral("hunk %1 %2").arg(i).arg(hunks[i].header));
        for (qsizetype j = 0; j < hunks[i].lines.size(); ++j) {
            const DiffLine& line = hunks[i].lines[j];
            text.append(QStringLiteral("%1 %2%3").arg(j, 4).arg(lineMarker(line.type), line.content()));
        }
    }
    if (!text.isEmpty())
        context.print(text.join(QLatin1Char('\n')));
    co_return 0;
}

// Each of these six commands only names its action for hunkAction.
QCoro::Task<int> stageHunkCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::stageHunk);
}

QCoro::Task<int> unstageHunkCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::unstageHunk);
}

QCoro::Task<int> discardHunkCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::discardHunk);
}

QCoro::Task<int> stageLinesCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::stageLines);
}

QCoro::Task<int> unstageLinesCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::unstageLines);
}

QCoro::Task<int> discardLinesCommand(CliContext& context)
{
    return hunkAction(context, HunkAction::discardLines);
}

QCoro::Task<int> savePatchCommand(CliContext& context)
{
    const bool staged = context.takeFlag(QStringLiteral("--staged"));
    const std::optional<QString> output = context.takeOption(QStringLiteral("-o"));
    const QStringList paths = context.takePositionals();
    if (paths.isEmpty())
        throw UsageError(QStringLiteral("Name the files to put in the patch."));
    const std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    WorkingCopyViewModel model(repository);
    const std::optional<BranchInfo>& branch = repository->currentBranch();
    // The branch name goes into the suggested patch name only when the current branch is local.
    const std::optional<QString> branchName =
        branch && branch->isLocal ? std::optional<QString>(branch->name) : std::nullopt;
    // A relative -o is taken from the command's folder, while an absolute one is kept as it is.
    const QString file = QDir(context.directory())
                             .absoluteFilePath(output.value_or(model.suggestedPatchName(paths, branchName)));
    // savePatch reports failure with false; the model's error is preferred when there is one.
    if (!co_await model.savePatch(paths, staged ? DiffSide::staged : DiffSide::unstaged, file))
        throw CliError(model.errorMessage().value_or(QStringLiteral("The patch was not written.")));
    printDone(context, file, QJsonObject{{QStringLiteral("file"), file}});
    co_return 0;
}

}  // namespace pallix::cli
