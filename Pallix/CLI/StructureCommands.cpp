// Commands that print the repository structure the screens share: the refs
// snapshot and the branch tree.
#include "Commands.h"
#include "RecordOutput.h"

#include "CliServices.h"
#include "Git/RedactedURL.h"
#include "Structure/BranchTreeNode.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Structure/RepositoryRefs.h"

namespace pallix::cli {

namespace {

// Copies each key/value pair of the hash into a JSON object; the output follows QJsonObject's
// sorted key order, not the hash's iteration order.
QJsonObject stringMap(const QHash<QString, QString>& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Same as stringMap, but each value goes through the toJson overload for Record, so it only
// compiles for record types that have one, such as the pull request and CI status records below.
template <typename Record>
QJsonObject recordMap(const QHash<QString, Record>& records)
{
    QJsonObject object;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return object;
}

// An absent optional leaves the key out entirely rather than writing null, so a reader tests for
// the key's presence.
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value)
{
    if (value)
        object.insert(key, isoDate(*value));
}

// Every collection, count and flag is always written; the fetch times, both error texts, trunk and
// the current branch appear only when the model has them.
QJsonObject snapshotJson(const RepositoryRefs& refs)
{
    QJsonObject object{
        {QStringLiteral("localBranches"), toJson(refs.localBranches())},
        {QStringLiteral("remoteBranches"), toJson(refs.remoteBranches())},
        {QStringLiteral("tags"), toJson(refs.tags())},
        {QStringLiteral("remotes"), toJson(refs.remotes())},
        {QStringLiteral("worktrees"), toJson(refs.worktrees())},
        {QStringLiteral("submodules"), toJson(refs.submodules())},
        {QStringLiteral("parents"), stringMap(refs.parents())},
        {QStringLiteral("branchPullRequests"), recordMap(refs.branchPullRequests())},
        {QStringLiteral("mergedPullRequests"), toJson(refs.mergedPullRequests())},
        {QStringLiteral("pullRequestsLoaded"), refs.pullRequestsLoaded()},
        {QStringLiteral("branchCIStatuses"), recordMap(refs.branchCIStatuses())},
        {QStringLiteral("changedCount"), refs.changedCount()},
        {QStringLiteral("hasLoaded"), refs.hasLoaded()},
        {QStringLiteral("isRefreshing"), refs.isRefreshing()},
        {QStringLiteral("generation"), qint64(refs.generation())},
        {QStringLiteral("stacks"), toJson(refs.stacks())},
        {QStringLiteral("duplicateBranches"), toJson(refs.duplicateBranches())},
    };
    insertIfPresent(object, QStringLiteral("pullRequestsFetchedAt"), refs.pullRequestsFetchedAt());
    insertIfPresent(object, QStringLiteral("ciStatusesFetchedAt"), refs.ciStatusesFetchedAt());
    insertIfPresent(object, QStringLiteral("errorMessage"), refs.errorMessage());
    insertIfPresent(object, QStringLiteral("readError"), refs.readError());
    insertIfPresent(object, QStringLiteral("trunk"), refs.trunk());
    if (const std::optional<BranchInfo> current = refs.currentBranch())
        object.insert(QStringLiteral("currentBranch"), toJson(*current));
    return object;
}

// Example: the HEAD branch "main" at abc1234def with parent "develop" gives "* main abc1234 (on
// develop)"; other branches start with two spaces so the names line up.
QString branchLine(const BranchInfo& branch, const RepositoryRefs& refs)
{
    QString line = (branch.isHEAD ? QStringLiteral("* ") : QStringLiteral("  ")) + branch.name + QLatin1Char(' ')
                   + branch.targetSHA.left(7);
    // Remote branches are looked up in the same parents map by their own name, so they show a
    // parent only when the map has an entry under that name.
    const auto parent = refs.parents().constFind(branch.name);
    if (parent != refs.parents().cend())
        line += QStringLiteral(" (on ") + *parent + QLatin1Char(')');
    return line;
}

// Builds a header line, an error line only when there is an error, then six sections, each with a
// "title (count)" heading such as "tags (3)" followed by one indented line per item.
QString snapshotText(const RepositoryRefs& refs)
{
    QStringList lines;
    lines << QStringLiteral("generation %1, %2 changed files").arg(refs.generation()).arg(refs.changedCount());
    if (refs.errorMessage())
        lines << QStringLiteral("error: ") + *refs.errorMessage();
    const auto section = [&lines](const QString& title, qsizetype count) {
        lines << QStringLiteral("%1 (%2)").arg(title).arg(count);
    };
    section(QStringLiteral("local branches"), refs.localBranches().size());
    for (const BranchInfo& branch : refs.localBranches())
        lines << branchLine(branch, refs);
    section(QStringLiteral("remote branches"), refs.remoteBranches().size());
    for (const BranchInfo& branch : refs.remoteBranches())
        lines << branchLine(branch, refs);
    section(QStringLiteral("tags"), refs.tags().size());
    for (const TagInfo& tag : refs.tags())
        lines << QStringLiteral("  ") + tag.name + QLatin1Char(' ') + tag.targetSHA.left(7);
    section(QStringLiteral("remotes"), refs.remotes().size());
    for (const RemoteInfo& remote : refs.remotes())
        lines << QStringLiteral("  ") + remote.name + QLatin1Char(' ') + redactedURL(remote.url);
    section(QStringLiteral("worktrees"), refs.worktrees().size());
    for (const WorktreeInfo& worktree : refs.worktrees())
        lines << QStringLiteral("  ") + worktree.path + QLatin1Char(' ') + worktree.branch.value_or(worktree.headSHA.left(7));
    section(QStringLiteral("submodules"), refs.submodules().size());
    for (const SubmoduleInfo& submodule : refs.submodules())
        lines << QStringLiteral("  ") + submodule.path;
    return lines.join(QLatin1Char('\n'));
}

// Depth-first and two spaces per level: a folder prints as "name/" and its children follow one
// level deeper, so a folder "feature" at depth 1 prints as "  feature/". A leaf is marked " *"
// when it is HEAD, which reads node.branch on every non-folder node.
void appendTree(QStringList& lines, const QList<BranchTreeNode>& nodes, int depth)
{
    for (const BranchTreeNode& node : nodes) {
        const QString indent(depth * 2, QLatin1Char(' '));
        if (node.isFolder()) {
            lines << indent + node.title + QLatin1Char('/');
            appendTree(lines, node.children, depth + 1);
        } else {
            lines << indent + node.title + (node.branch->isHEAD ? QStringLiteral(" *") : QString());
        }
    }
}

// Recursive: "branch" is written whenever the node carries one, and "children" only for folders,
// holding the same shape one level down.
QJsonObject treeJson(const BranchTreeNode& node)
{
    QJsonObject object{
        {QStringLiteral("id"), node.id},
        {QStringLiteral("title"), node.title},
        {QStringLiteral("isFolder"), node.isFolder()},
    };
    if (node.branch)
        object.insert(QStringLiteral("branch"), toJson(*node.branch));
    if (node.isFolder()) {
        QJsonArray children;
        for (const BranchTreeNode& child : node.children)
            children.append(treeJson(child));
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

// The snapshot after one refresh of the repository the command works in.
QCoro::Task<std::unique_ptr<RepositoryRefs>> refreshedSnapshot(GitRepository& repository, bool readsStatus)
{
    // The model reads the repository through a GitRepositoryRefsSource; the reference stays valid
    // because the caller keeps the repository alive while it uses the returned snapshot.
    auto refs =
        std::make_unique<RepositoryRefs>(std::make_shared<GitRepositoryRefsSource>(repository), readsStatus);
    co_await refs->refresh();
    // settled() is awaited after refresh(), so the command reads the model only once it reports
    // being settled.
    co_await refs->settled();
    co_return refs;
}

}  // namespace

QCoro::Task<int> refsCommand(CliContext& context)
{
    // readsStatus is true unless --no-status is given, and it is passed straight to the refs
    // model.
    const bool readsStatus = !context.takeFlag(QStringLiteral("--no-status"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const std::unique_ptr<RepositoryRefs> refs = co_await refreshedSnapshot(*repository, readsStatus);
    if (context.json())
        context.printJson(snapshotJson(*refs));
    else
        context.print(snapshotText(*refs));
    // The exit status is 1 whenever the refresh recorded an error message, even though the
    // snapshot is still printed.
    co_return refs->errorMessage() ? 1 : 0;
}

QCoro::Task<int> branchTreeCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    // The tree is built only from local branches, read straight from the repository without going
    // through a RepositoryRefs refresh.
    const QList<BranchTreeNode> tree = BranchTreeNode::build(co_await repository->branch().localBranches());
    if (context.json()) {
        QJsonArray nodes;
        for (const BranchTreeNode& node : tree)
            nodes.append(treeJson(node));
        context.printJson(nodes);
        // The JSON form is an array of the top-level nodes, which is an empty array when there are
        // no local branches.
        co_return 0;
    }
    QStringList lines;
    appendTree(lines, tree, 0);
    // With no local branches the text form prints nothing at all, not even an empty line.
    if (!lines.isEmpty())
        context.print(lines.join(QLatin1Char('\n')));
    co_return 0;
}

}  // namespace pallix::cli
