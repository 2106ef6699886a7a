// The history screen's model from the command line: the commits with their
// graph and labels, and the interactive rebase plan.
#include "Commands.h"
#include "RecordOutput.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Structure/RepositoryRefs.h"
#include "Workspace/GitRepositoryHistorySource.h"
#include "Workspace/HistoryViewModel.h"

#include <QJsonArray>

namespace pallix::cli {

namespace {

// Builds one graph line as a JSON object, giving its kind as the name from graphLineKindName
// rather than as a number.
QJsonObject graphLineJson(const GraphLine& line)
{
    return {
        {QStringLiteral("kind"), QString::fromLatin1(graphLineKindName(line.kind))},
        {QStringLiteral("fromColumn"), line.fromColumn},
        {QStringLiteral("toColumn"), line.toColumn},
        {QStringLiteral("colorIndex"), line.colorIndex},
    };
}

QJsonObject graphNodeJson(const GraphNode& node)
{
    QJsonArray lines;
    for (const GraphLine& line : node.lines)
        lines.append(graphLineJson(line));
    // The node's lines go into the array in the order the node holds them.
    return {
        {QStringLiteral("id"), node.id},
        {QStringLiteral("column"), node.column},
        {QStringLiteral("colorIndex"), node.colorIndex},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("isMerge"), node.isMerge},
    };
}

// Collects the names of branch or tag refs in list order; it works for any ref type that has a
// `name` field.
template <typename Ref>
QStringList namesOf(const QList<Ref>& refs)
{
    QStringList names;
    for (const Ref& ref : refs)
        names.append(ref.name);
    return names;
}

// Builds each row from the commit's own toJson() and adds its graph node and the names of the
// branches and tags at its SHA. value() on the by-SHA maps gives an empty list for an unlabelled
// commit, so that row gets empty arrays. maxGraphColumns goes alongside the rows so a reader knows
// how wide the lanes run.
QJsonObject historyJson(const HistoryViewModel& model, const QList<CommitInfo>& commits)
{
    QJsonArray rows;
    for (const CommitInfo& commit : commits) {
        QJsonObject row = toJson(commit);
        row.insert(QStringLiteral("graphNode"), graphNodeJson(model.graphNode(commit.id)));
        row.insert(QStringLiteral("branches"), QJsonArray::fromStringList(namesOf(model.branchesBySHA().value(commit.id))));
        row.insert(QStringLiteral("tags"), QJsonArray::fromStringList(namesOf(model.tagsBySHA().value(commit.id))));
        rows.append(row);
    }
    return {{QStringLiteral("commits"), rows}, {QStringLiteral("maxGraphColumns"), model.maxGraphColumns()}};
}

// Two characters per lane: the dot or a lane's line, then a gap.
QString laneText(const GraphNode& node, int columns)
{
    // The text is always columns * 2 wide. For example, with 3 columns it is six spaces, and a dot
    // in column 1 lands at index 2. An incoming line that stays in its own column is drawn as a
    // lane too. The '*' is written last, so it replaces any '|' drawn at the dot's own column.
    QString text(columns * 2, QLatin1Char(' '));
    for (const GraphLine& line : node.lines) {
        if (line.kind == GraphLine::Kind::passThrough || (line.kind == GraphLine::Kind::incoming && line.fromColumn == line.toColumn))
            text[line.fromColumn * 2] = QLatin1Char('|');
    }
    text[node.column * 2] = QLatin1Char('*');
    return text;
}

// The lines that leave the row sideways, drawn between it and the next:
// "\" just left of a lane on the right it goes to, "/" just right of one on
// the left.
std::optional<QString> branchingText(const GraphNode& node, int columns)
{
    QString text(columns * 2, QLatin1Char(' '));
    bool any = false;
    for (const GraphLine& line : node.lines) {
        if (line.kind == GraphLine::Kind::passThrough) {
            text[line.fromColumn * 2] = QLatin1Char('|');
        } else if (line.kind == GraphLine::Kind::outgoing) {
            if (line.toColumn > line.fromColumn) {
                // An outgoing line from column 0 to column 2 puts '\' at index 3, one place left
                // of lane 2's place at index 4.
                text[line.toColumn * 2 - 1] = QLatin1Char('\\');
                any = true;
            } else if (line.toColumn < line.fromColumn) {
                // An outgoing line from column 2 to column 0 puts '/' at index 1, one place right
                // of lane 0's place at index 0.
                text[line.toColumn * 2 + 1] = QLatin1Char('/');
                any = true;
            } else {
                text[line.fromColumn * 2] = QLatin1Char('|');
            }
        }
    }
    // When every outgoing line goes straight down, no connecting line is printed, because the next
    // row's lanes already show the lines.
    if (!any)
        return std::nullopt;
    return text;
}

// Lanes that join the row's dot from the side, drawn above it.
std::optional<QString> joiningText(const GraphNode& node, int columns)
{
    QString text(columns * 2, QLatin1Char(' '));
    bool any = false;
    for (const GraphLine& line : node.lines) {
        if (line.kind == GraphLine::Kind::passThrough) {
            text[line.fromColumn * 2] = QLatin1Char('|');
        } else if (line.kind == GraphLine::Kind::incoming) {
            // An incoming line from column 2 into a dot at column 0 puts '/' at index 3. Any other
            // incoming line is drawn as '|' in its own column.
            if (line.fromColumn > line.toColumn) {
                text[line.fromColumn * 2 - 1] = QLatin1Char('/');
                any = true;
            } else {
                text[line.fromColumn * 2] = QLatin1Char('|');
            }
        }
    }
    if (!any)
        return std::nullopt;
    return text;
}

// Only the joining and branching lines are trimmed; the lane text is always followed by the row's
// text.
QString withoutTrailingSpaces(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Each row is the first seven characters of the id, then the summary, then the branch names and
// tag names in parentheses. With the graph, a row may get a joining line above it, always gets the
// lane text in front of it, and may get a branching line below it.
QString historyText(const HistoryViewModel& model, const QList<CommitInfo>& commits, bool graph)
{
    QStringList lines;
    const int columns = model.maxGraphColumns();
    for (const CommitInfo& commit : commits) {
        const GraphNode node = model.graphNode(commit.id);
        QString labels;
        const QStringList names = namesOf(model.branchesBySHA().value(commit.id))
                                  + namesOf(model.tagsBySHA().value(commit.id));
        if (!names.isEmpty())
            labels = QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString row = commit.id.left(7) + QLatin1Char(' ') + commit.summary + labels;
        if (!graph) {
            lines << row;
            continue;
        }
        if (const std::optional<QString> joining = joiningText(node, columns))
            lines << withoutTrailingSpaces(*joining);
        lines << laneText(node, columns) + row;
        if (const std::optional<QString> branching = branchingText(node, columns))
            lines << withoutTrailingSpaces(*branching);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QCoro::Task<int> historyCommand(CliContext& context)
{
    const std::optional<QString> branch = context.takeOption(QStringLiteral("--branch"));
    // When --max is not given, the limit is one page of the model.
    const int maxCount = context.takeIntOption(QStringLiteral("--max")).value_or(HistoryViewModel::pageSize);
    const std::optional<QString> filter = context.takeOption(QStringLiteral("--filter"));
    const bool graph = context.takeFlag(QStringLiteral("--graph"));
    context.expectNoMoreArguments();

    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // The refs are declared before the model that holds a pointer to them, so they are destroyed
    // after it. They are refreshed first so that the branch and tag labels are read before any
    // history loads.
    RepositoryRefs refs(std::make_shared<GitRepositoryRefsSource>(*repository), false);
    co_await refs.refresh();
    HistoryViewModel model(std::make_shared<GitRepositoryHistorySource>(*repository), &refs);
    // With --branch, setFilterBranch loads that branch's history in place of load().
    if (branch)
        co_await model.setFilterBranch(branch);
    else
        co_await model.load();
    // Pages keep loading until maxCount commits are in, the history runs out, or an error is set.
    // Checking the error stops the loop from asking again for a page that failed.
    while (model.commits().size() < maxCount && model.hasMore() && !model.errorMessage())
        co_await model.loadMore();
    if (model.errorMessage())
        throw CliError(*model.errorMessage());
    // The loop above counts every loaded commit, not only the matching ones, so with --filter the
    // list can hold fewer than maxCount commits.
    if (filter)
        model.setSearchText(*filter);
    // mid() trims the last page, which can run past maxCount.
    const QList<CommitInfo> commits = model.filteredCommits().mid(0, maxCount);
    // The marks against the upstream are read by then: no read is left running.
    co_await model.settled();

    // For an empty list, the text output prints nothing rather than a blank line.
    if (context.json())
        context.printJson(historyJson(model, commits));
    else if (!commits.isEmpty())
        context.print(historyText(model, commits, graph));
    co_return 0;
}

}  // namespace pallix::cli
