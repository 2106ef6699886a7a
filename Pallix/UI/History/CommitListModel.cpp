#include "UI/History/CommitListModel.h"

#include "UI/Detached.h"
#include "Workspace/HistoryViewModel.h"

#include <QLocale>

namespace pallix::ui {

namespace {

// Whether `next` only adds rows after `shown`: a further page of the same listing.
bool extends(const QList<CommitInfo>& shown, const QList<CommitInfo>& next)
{
    if (shown.isEmpty() || next.size() < shown.size())
        return shown.isEmpty();
    return next.first().id == shown.first().id && next[shown.size() - 1].id == shown.last().id;
}

}  // namespace

QDate commitDay(const CommitInfo& commit)
{
    // The listing follows the commit dates, so grouping by them keeps each day in one piece.
    return commit.committerDate.toLocalTime().date();
}

CommitListModel::CommitListModel(HistoryViewModel& history, QObject* parent)
    : QAbstractListModel(parent), m_history(history), m_clock(&QDateTime::currentDateTime)
{
    connect(&history, &HistoryViewModel::commitsChanged, this, &CommitListModel::showCommits);
    connect(&history, &HistoryViewModel::searchTextChanged, this, &CommitListModel::showCommits);
    for (const auto signal : {&HistoryViewModel::graphNodesChanged, &HistoryViewModel::branchesChanged,
                              &HistoryViewModel::tagsChanged, &HistoryViewModel::syncStateChanged,
                              &HistoryViewModel::layoutChanged})
        connect(&history, signal, this, &CommitListModel::repaintAll);
    showCommits();
}

void CommitListModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    repaintAll();
}

void CommitListModel::showCommits()
{
    QList<CommitInfo> next = m_history.filteredCommits();
    if (extends(m_commits, next)) {
        if (next.size() == m_commits.size())
            return;
        const int firstNew = int(m_commits.size());
        m_commits = std::move(next);
        appendRows(firstNew, true);
        return;
    }
    beginResetModel();
    m_commits = std::move(next);
    m_rows.clear();
    m_rowBySha.clear();
    appendRows(0, false);
    endResetModel();
}

// Lays out the rows of the commits from `firstCommit` on; `announce` is
// false while a reset is under way.
void CommitListModel::appendRows(int firstCommit, bool announce)
{
    QList<Row> added;
    for (int commit = firstCommit; commit < m_commits.size(); ++commit) {
        if (commit == 0 || commitDay(m_commits[commit]) != commitDay(m_commits[commit - 1]))
            added.append({-1, commit});
        added.append({commit, commit});
    }
    const int first = int(m_rows.size());
    announce = announce && !added.isEmpty();
    if (announce)
        beginInsertRows({}, first, first + int(added.size()) - 1);
    for (int i = 0; i < added.size(); ++i) {
        if (added[i].commit >= 0)
            m_rowBySha.insert(m_commits[added[i].commit].id, first + i);
    }
    m_rows.append(added);
    if (announce)
        endInsertRows();
}

void CommitListModel::repaintAll()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

const CommitInfo& CommitListModel::commitAt(int row) const
{
    return m_commits[m_rows[row].below];
}

int CommitListModel::rowOf(const QString& sha) const
{
    return m_rowBySha.value(sha, -1);
}

QString CommitListModel::dayName(const QDate& day) const
{
    const qint64 daysAgo = day.daysTo(m_clock().toLocalTime().date());
    if (daysAgo == 0)
        return QStringLiteral("Today");
    if (daysAgo == 1)
        return QStringLiteral("Yesterday");
    if (daysAgo > 1 && daysAgo < 7)
        return QLocale().dayName(day.dayOfWeek(), QLocale::LongFormat);
    return QLocale().toString(day, QLocale::LongFormat);
}

int CommitListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommitListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const bool header = isDayHeader(index.row());
    const CommitInfo& commit = commitAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return header ? dayName(commitDay(commit)) : commit.summary;
    case Qt::ToolTipRole:
        if (header)
            return QLocale().toString(commitDay(commit), QLocale::LongFormat);
        return QString(commit.id.left(10) + QStringLiteral(" · ") + commit.authorName + QStringLiteral(" · ")
                       + QLocale().toString(commit.authorDate, QLocale::LongFormat));
    case shaRole: return commit.id;
    case isDayHeaderRole: return header;
    default: return {};
    }
}

Qt::ItemFlags CommitListModel::flags(const QModelIndex& index) const
{
    // Headers are neither selected nor current: clicks and arrow keys pass over them.
    if (index.isValid() && index.row() < m_rows.size() && isDayHeader(index.row()))
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index);
}

bool CommitListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_history.hasMore() && !m_history.isLoading() && m_history.hasLoaded();
}

void CommitListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        detach(m_history.loadMore());
}

}  // namespace pallix::ui
