/*
 * Turns a HistoryViewModel's commits into list rows, or the filtered commits while the search text
 * is not blank, with a day-header row above the first commit of each local calendar day.
 * showCommits tells a further page of the same listing apart from a new one: a further page is
 * appended with row-insert signals, and anything else resets the model. rowOf finds a commit's row
 * through a hash index that is built only when asked. Signals that change only how rows look
 * repaint every row, and fetchMore asks the view model for the next page when the view reaches the
 * end.
 */
#include "UI/History/CommitListModel.h"

#include "UI/Detached.h"
#include "Workspace/HistoryViewModel.h"

#include <QLocale>

namespace pallix::ui {

QDate commitDay(const CommitInfo& commit)
{
    // The listing follows the commit dates, so grouping by them keeps each day in one piece.
    return commit.committerDate.toLocalTime().date();
}

// The clock defaults to the real current time; setClock can replace it so the day names follow a
// different "now".
CommitListModel::CommitListModel(HistoryViewModel& history, QObject* parent)
    : QAbstractListModel(parent), m_history(history), m_clock(&QDateTime::currentDateTime)
{
    connect(&history, &HistoryViewModel::commitsChanged, this, &CommitListModel::showCommits);
    connect(&history, &HistoryViewModel::searchTextChanged, this, &CommitListModel::showCommits);
    // These signals leave the row set unchanged, so the rows are repainted instead of rebuilt.
    for (const auto signal : {&HistoryViewModel::graphNodesChanged, &HistoryViewModel::branchesChanged,
                              &HistoryViewModel::tagsChanged, &HistoryViewModel::syncStateChanged,
                              &HistoryViewModel::layoutChanged})
        connect(&history, signal, this, &CommitListModel::repaintAll);
    showCommits();
}

// The header names depend on "now", so every row is repainted once the clock changes.
void CommitListModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    repaintAll();
}

void CommitListModel::showCommits()
{
    // Unfiltered, the rows are read from the model's own list: a copy, or even
    // a share, of it would make the model copy every commit read so far with
    // each page.
    const bool filtered = !m_history.searchText().trimmed().isEmpty();
    // `narrowed` owns the filtered copy, while `next` refers either to it or directly to the view
    // model's list.
    QList<CommitInfo> narrowed = filtered ? m_history.filteredCommits() : QList<CommitInfo>();
    const QList<CommitInfo>& next = filtered ? narrowed : m_history.commits();
    const int count = int(next.size());
    const QString first = next.isEmpty() ? QString() : next.first().id;
    const QString last = next.isEmpty() ? QString() : next.last().id;
    // A further page of the same listing only adds rows after those shown.
    const bool extends = filtered == m_filtered
                         && (m_commitCount == 0
                             || (count >= m_commitCount && first == m_firstSha && next[m_commitCount - 1].id == m_lastSha));
    // The same listing at the same length changes nothing, so no signal is sent.
    if (extends && count == m_commitCount)
        return;
    const int firstNew = extends ? m_commitCount : 0;
    if (!extends)
        beginResetModel();
    m_filtered = filtered;
    m_narrowed = std::move(narrowed);
    m_commitCount = count;
    m_firstSha = first;
    m_lastSha = last;
    // A reset drops every row and the hash index; setting m_indexedRows to 0 makes rowOf rebuild
    // the index from the start.
    if (!extends) {
        m_rows.clear();
        m_rowBySha.clear();
        m_indexedRows = 0;
    }
    appendRows(firstNew, extends);
    if (!extends)
        endResetModel();
}

const QList<CommitInfo>& CommitListModel::commits() const
{
    return m_filtered ? m_narrowed : m_history.commits();
}

// Lays out the rows of the commits from `firstCommit` on; `announce` is
// false while a reset is under way.
void CommitListModel::appendRows(int firstCommit, bool announce)
{
    const QList<CommitInfo>& shown = commits();
    QList<Row> added;
    for (int commit = firstCommit; commit < m_commitCount; ++commit) {
        // For example, commits 0 and 1 from Monday and commit 2 from Sunday give the rows H(0), 0,
        // 1, H(2), 2. A page that continues the last shown day adds no header, because its first
        // commit is compared with the last commit already shown.
        if (commit == 0 || commitDay(shown[commit]) != commitDay(shown[commit - 1]))
            added.append({-1, commit});
        added.append({commit, commit});
    }
    const int first = int(m_rows.size());
    // With nothing added no insert signal is sent, since beginInsertRows needs last ≥ first.
    announce = announce && !added.isEmpty();
    if (announce)
        beginInsertRows({}, first, first + int(added.size()) - 1);
    m_rows.append(added);
    if (announce)
        endInsertRows();
}

void CommitListModel::repaintAll()
{
    // With no rows there is nothing to repaint and no valid range to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

const CommitInfo& CommitListModel::commitAt(int row) const
{
    // `below` equals `commit` on a commit row, so one lookup serves both commit rows and headers.
    return commits()[m_rows[row].below];
}

int CommitListModel::rowOf(const QString& sha) const
{
    if (const auto found = m_rowBySha.constFind(sha); found != m_rowBySha.cend())
        return found.value();
    // On a miss, every row from m_indexedRows onward is indexed, skipping headers, and the lookup
    // is tried once more; a hash that is still missing returns -1.
    if (m_indexedRows < m_rows.size()) {
        m_rowBySha.reserve(m_commitCount);
        for (; m_indexedRows < m_rows.size(); ++m_indexedRows) {
            if (!isDayHeader(m_indexedRows))
                m_rowBySha.insert(commitAt(m_indexedRows).id, m_indexedRows);
        }
    }
    return m_rowBySha.value(sha, -1);
}

QString CommitListModel::dayName(const QDate& day) const
{
    // With "now" on a Wednesday, that day gives "Today" and Tuesday gives "Yesterday"; days 2 to 6
    // back give the weekday name. A week or more back, or a day after "now", gives the full date.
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
    // Out-of-range indexes return an empty QVariant instead of reading past m_rows.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const bool header = isDayHeader(index.row());
    const CommitInfo& commit = commitAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // A header shows the day of the commit below it, and a commit row shows its summary.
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
    // A page is requested only for the top level, only while more are available, and only once a
    // load has finished and nothing is loading, so repeated scrolling does not stack requests.
    return !parent.isValid() && m_history.hasMore() && !m_history.isLoading() && m_history.hasLoaded();
}

void CommitListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        detach(m_history.loadMore());
}

}  // namespace pallix::ui
