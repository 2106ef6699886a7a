// `session`: a repository tab's session, refreshed by N requests at once, and
// what each of its models holds afterwards.
#include "Commands.h"

#include "CliServices.h"
#include "Repositories/RepositorySession.h"

namespace pallix::cli {

namespace {

// The models of later screens, each shown as attached or not.
constexpr SessionModel seams[] = {
    SessionModel::sidebar,     SessionModel::stashes, SessionModel::reflog,
    SessionModel::branchesReview, SessionModel::stack, SessionModel::pullRequests,
    SessionModel::ci,          SessionModel::repositorySettings, SessionModel::toolbar,
    SessionModel::blame,       SessionModel::gitFlow, SessionModel::svn,
};

// Reports counts rather than contents. "attached" maps each model in `seams` to whether
// `session.model` returns a non-null pointer for it.
QJsonObject summaryJson(const RepositorySession& session)
{
    const RepositoryRefs& refs = session.refs();
    const WorkingCopyViewModel& workingCopy = session.workingCopyVM();
    const HistoryViewModel& history = session.historyVM();
    const AutoFetchScheduler& autoFetcher = session.autoFetcher();
    QJsonObject attached;
    for (SessionModel place : seams)
        attached.insert(sessionModelCaseName(place), session.model(place) != nullptr);
    return QJsonObject{
        {QStringLiteral("refreshGeneration"), session.refreshGeneration()},
        {QStringLiteral("refreshPasses"), session.refreshPasses()},
        {QStringLiteral("refs"),
         QJsonObject{
             {QStringLiteral("localBranches"), refs.localBranches().size()},
             {QStringLiteral("remoteBranches"), refs.remoteBranches().size()},
             {QStringLiteral("tags"), refs.tags().size()},
             {QStringLiteral("remotes"), refs.remotes().size()},
             {QStringLiteral("changedCount"), refs.changedCount()},
             {QStringLiteral("generation"), qint64(refs.generation())},
         }},
        {QStringLiteral("workingCopyVM"),
         QJsonObject{
             {QStringLiteral("staged"), workingCopy.stagedFiles().size()},
             {QStringLiteral("unstaged"), workingCopy.unstagedFiles().size()},
             {QStringLiteral("conflicted"), workingCopy.conflictedFiles().size()},
         }},
        {QStringLiteral("historyVM"),
         QJsonObject{
             {QStringLiteral("commits"), history.commits().size()},
             {QStringLiteral("hasMore"), history.hasMore()},
         }},
        {QStringLiteral("gitUndoManager"),
         QJsonObject{
             {QStringLiteral("canUndo"), session.gitUndoManager().canUndo()},
             {QStringLiteral("canRedo"), session.gitUndoManager().canRedo()},
         }},
        {QStringLiteral("autoFetcher"),
         QJsonObject{
             {QStringLiteral("intervalMinutes"), autoFetcher.intervalMinutes()},
             {QStringLiteral("isStarted"), autoFetcher.isStarted()},
         }},
        {QStringLiteral("attached"), attached},
    };
}

// Gives the same figures as `summaryJson` as one line per model, except that redo is left out and
// only the models still unattached are listed. When all are attached, the last line ends after
// "not attached yet: ".
QString summaryText(const RepositorySession& session)
{
    const RepositoryRefs& refs = session.refs();
    const WorkingCopyViewModel& workingCopy = session.workingCopyVM();
    QStringList unattached;
    for (SessionModel place : seams) {
        if (!session.model(place))
            unattached << sessionModelCaseName(place);
    }
    return QStringList{
        QStringLiteral("generation %1 after %2 refresh passes")
            .arg(session.refreshGeneration())
            .arg(session.refreshPasses()),
        QStringLiteral("refs: %1 local branches, %2 remote branches, %3 tags, %4 remotes, %5 changed files")
            .arg(refs.localBranches().size())
            .arg(refs.remoteBranches().size())
            .arg(refs.tags().size())
            .arg(refs.remotes().size())
            .arg(refs.changedCount()),
        QStringLiteral("workingCopyVM: %1 staged, %2 unstaged, %3 conflicted")
            .arg(workingCopy.stagedFiles().size())
            .arg(workingCopy.unstagedFiles().size())
            .arg(workingCopy.conflictedFiles().size()),
        QStringLiteral("historyVM: %1 commits%2")
            .arg(session.historyVM().commits().size())
            .arg(session.historyVM().hasMore() ? QStringLiteral(" (more to load)") : QString()),
        QStringLiteral("gitUndoManager: %1")
            .arg(session.gitUndoManager().canUndo() ? QStringLiteral("can undo") : QStringLiteral("nothing to undo")),
        QStringLiteral("autoFetcher: every %1 min").arg(session.autoFetcher().intervalMinutes()),
        QStringLiteral("not attached yet: ") + unattached.join(QStringLiteral(", ")),
    }
        .join(QLatin1Char('\n'));
}

}  // namespace

QCoro::Task<int> sessionCommand(CliContext& context)
{
    // `--refresh` defaults to 1, so one refresh request is made.
    const int requests = context.takeIntOption(QStringLiteral("--refresh")).value_or(1);
    context.expectNoMoreArguments();
    std::shared_ptr<GitRepository> repository = co_await openRepository(context);
    // The same settings store the application reads; nothing here starts the timer.
    RepositorySession session(repository, std::shared_ptr<Defaults>(&CliServices::instance().defaults(),
                                                                     [](Defaults*) {}));
    // All requests are issued before anything is awaited, so they overlap. The generation and pass
    // counts then show how the session handled N requests. A count of 0 or less issues none and
    // awaits `settled` directly.
    for (int request = 0; request < requests; ++request)
        session.refresh();
    co_await session.settled();
    if (context.json())
        context.printJson(summaryJson(session));
    else
        context.print(summaryText(session));
    co_return 0;
}

}  // namespace pallix::cli
