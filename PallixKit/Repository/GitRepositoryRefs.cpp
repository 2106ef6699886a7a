// Ref reading: branches, tags, remotes and how branches relate.
#include "Repository/GitRepository.h"

#include "Git/GitRepositoryError.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"
#include "Repository/RevisionArgument.h"

#include <vector>

namespace pallix {

QCoro::Task<QList<BranchInfo>> GitRepository::branches()
{
    const ShellResult result = co_await m_shell.runChecked(RefParser::branchesArguments());
    // One list holds both local and remote branches, told apart by their flags.
    co_return RefParser::parseBranches(result.stdoutData);
}

QCoro::Task<QList<BranchInfo>> GitRepository::remoteBranches()
{
    // Reuses the full listing and keeps only the remote entries, so a single git process serves
    // both calls.
    QList<BranchInfo> all = co_await branches();
    all.removeIf([](const BranchInfo& branch) { return !branch.isRemote; });
    co_return all;
}

QCoro::Task<QList<TagInfo>> GitRepository::tags()
{
    const GitShell shell = m_shell;
    const ShellResult result = co_await shell.runChecked(TagParser::arguments());
    QList<TagInfo> tags = TagParser::parse(result.stdoutData);
    // Read from the same output as the tags. When it is empty, only one git process runs in all.
    const QStringList nested = TagParser::nestedTargets(result.stdoutData);
    if (nested.isEmpty())
        co_return tags;
    // Tags of tags: follow the chain to the object at its end, as git's own peeling does.
    const ShellResult peeled = co_await shell.runChecked(TagParser::peelArguments(nested));
    const QStringList ends = peeled.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QHash<QString, QString> endOf;
    // Ends are paired with nested targets by position. If git prints fewer lines, the extra
    // targets stay unpeeled.
    for (qsizetype i = 0; i < nested.size() && i < ends.size(); ++i)
        endOf.insert(nested[i], ends[i]);
    for (TagInfo& tag : tags) {
        if (tag.isAnnotated)
            tag.targetSHA = endOf.value(tag.targetSHA, tag.targetSHA);
    }
    co_return tags;
}

QCoro::Task<QList<RemoteInfo>> GitRepository::remotes()
{
    const ShellResult result = co_await m_shell.runChecked(RemoteParser::arguments());
    co_return RemoteParser::parse(result.stdoutData);
}

QCoro::Task<std::optional<AheadBehind>> GitRepository::aheadBehind()
{
    const GitShell shell = m_shell;
    const QStringList upstreamArguments{QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"),
                                        QStringLiteral("@{u}")};
    const ShellResult upstream = co_await shell.run(upstreamArguments);
    const QString upstreamRef = upstream.stdoutText().trimmed();
    // Fails or prints nothing when the branch has no upstream or HEAD is detached; then there is
    // nothing to count.
    if (!upstream.succeeded() || upstreamRef.isEmpty())
        co_return std::nullopt;
    const ShellResult counts =
        co_await shell.runChecked(RefParser::leftRightCountArguments(QStringLiteral("HEAD"), upstreamRef));
    co_return RefParser::parseLeftRightCount(counts.stdoutData);
}

QCoro::Task<QHash<QString, AheadBehind>> GitRepository::aheadBehind(QString base)
{
    requireRevision(base, &GitRepositoryError::branchNotFound);
    const std::optional<GitVersion> version = co_await gitVersion();
    // An unknown git version takes the slower per-branch path as well.
    if (!version || !version->supportsAheadBehindFormat())
        co_return co_await aheadBehindOneByOne(base);
    const ShellResult result = co_await m_shell.runChecked(RefParser::aheadBehindArguments(base));
    co_return RefParser::parseAheadBehind(result.stdoutData);
}

// Before git 2.41 for-each-ref cannot count; one rev-list per branch, all at once.
QCoro::Task<QHash<QString, AheadBehind>> GitRepository::aheadBehindOneByOne(QString base)
{
    const GitShell shell = m_shell;
    QStringList names;
    const QList<BranchInfo> all = co_await branches();
    for (const BranchInfo& branch : all) {
        // Only local branches are counted against the base.
        if (branch.isLocal)
            names.append(branch.name);
    }
    // The base is taken as a local branch name, so it gets the refs/heads/ prefix just as each
    // branch does.
    const QString baseRef = QStringLiteral("refs/heads/") + base;
    std::vector<QCoro::Task<ShellResult>> counts;
    counts.reserve(size_t(names.size()));
    for (const QString& name : std::as_const(names))
        counts.push_back(shell.runChecked(RefParser::leftRightCountArguments(baseRef, QStringLiteral("refs/heads/") + name)));

    QHash<QString, AheadBehind> result;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Awaited in the same order as `names`, so the index pairs each result with its branch. A
        // branch whose counts do not parse is left out of the result.
        const ShellResult counted = co_await std::move(counts[size_t(i)]);
        // The base is on the left, so git's left count is what the branch is behind by.
        if (const std::optional<AheadBehind> pair = RefParser::parseLeftRightCount(counted.stdoutData))
            result.insert(names[i], AheadBehind{pair->behind, pair->ahead});
    }
    co_return result;
}

QCoro::Task<QList<BranchTip>> GitRepository::branchTips()
{
    const ShellResult result = co_await m_shell.runChecked(RefParser::branchTipsArguments());
    co_return RefParser::parseBranchTips(result.stdoutData);
}

QCoro::Task<QStringList> GitRepository::mergedBranches(QString base)
{
    requireRevision(base, &GitRepositoryError::branchNotFound);
    const ShellResult result = co_await m_shell.runChecked(RefParser::mergedBranchesArguments(base));
    co_return RefParser::parseMergedBranches(result.stdoutData);
}

}  // namespace pallix
