/*
 * Builds history actions for the view and derives from an action its identity and whether it
 * rewrites history.
 */
#include "Workspace/HistoryAction.h"

namespace pallix {

HistoryAction HistoryAction::forCommit(Kind kind, CommitInfo commit)
{
    // forCommit wraps exactly one commit, while squashing keeps the list in the order given.
    HistoryAction action;
    action.kind = kind;
    action.commits = {std::move(commit)};
    return action;
}

HistoryAction HistoryAction::squashing(QList<CommitInfo> commits)
{
    HistoryAction action;
    action.kind = Kind::squashCommits;
    action.commits = std::move(commits);
    return action;
}

HistoryAction HistoryAction::fileHistory(QString path)
{
    HistoryAction action;
    action.kind = Kind::fileHistory;
    action.path = std::move(path);
    return action;
}

HistoryAction HistoryAction::compare(QString branch)
{
    HistoryAction action;
    action.kind = Kind::compare;
    action.branch = std::move(branch);
    return action;
}

QString HistoryAction::identity() const
{
    const auto word = [this]() -> QString {
        switch (kind) {
        case Kind::createBranch: return QStringLiteral("branch");
        case Kind::createTag: return QStringLiteral("tag");
        case Kind::revert: return QStringLiteral("revert");
        case Kind::reset: return QStringLiteral("reset");
        case Kind::reword: return QStringLiteral("reword");
        case Kind::squash:
        case Kind::squashCommits: return QStringLiteral("squash");
        case Kind::interactiveRebase: return QStringLiteral("rebase");
        case Kind::drop: return QStringLiteral("drop");
        case Kind::fileHistory: return QStringLiteral("file");
        case Kind::compare: return QStringLiteral("compare");
        }
        // Reached only for a value outside the enumeration.
        return {};
    };
    QString subject;
    if (kind == Kind::fileHistory)
        subject = path;
    else if (kind == Kind::compare)
        subject = branch;
    else if (!commits.isEmpty())
        subject = commits.first().id;
    // Example: a reword of a commit gives "reword-" followed by its full id; both squash kinds
    // share "squash", and an action without commits, path or branch ends in a bare "-".
    return word() + QLatin1Char('-') + subject;
}

// Reset counts as rewriting history; revert, new branches and tags, file history and compare do
// not.
bool HistoryAction::rewritesHistory() const
{
    switch (kind) {
    case Kind::reword:
    case Kind::squash:
    case Kind::squashCommits:
    case Kind::interactiveRebase:
    case Kind::drop:
    case Kind::reset:
        return true;
    default:
        return false;
    }
}

}  // namespace pallix
