#include "UI/History/CommitListModel.h"

#include "UI/Detached.h"
#include "Workspace/HistoryViewModel.h"

namespace pallix::ui {

CommitListModel::CommitListModel(HistoryViewModel& history, QObject* parent)
    : QAbstractListModel(parent), m_history(history)
{
    connect(&history, &HistoryViewModel::commitsChanged, this, &CommitListModel::showCommits);
    connect(&history, &HistoryViewModel::searchTextChanged, this, &CommitListModel::showCommits);
    for (const auto signal : {&HistoryViewModel::graphNodesChanged, &HistoryViewModel::branchesChanged,
                              &HistoryViewModel::tagsChanged, &HistoryViewModel::syncStateChanged,
                              &HistoryViewModel::layoutChanged})
        connect(&history, signal, this, &CommitListModel::repaintAll);
    showCommits();
}

void CommitListModel::showCommits()
{
    // Unfiltered, the rows are the model's own list: a copy, or even a share,
    // of it would make the model copy every commit read so far with each page.
    const bool filtered = !m_history.searchText().trimmed().isEmpty();
    QList<CommitInfo> narrowed = filtered ? m_history.filteredCommits() : QList<CommitInfo>();
    const QList<CommitInfo>& next = filtered ? narrowed : m_history.commits();
    const int count = int(next.size());
    const QString first = next.isEmpty() ? QString() : next.first().id;
    const QString last = next.isEmpty() ? QString() : next.last().id;
    // A further page of the same listing only adds rows after those shown.
    const bool extends = filtered == m_filtered
                         && (m_rowCount == 0
                             || (count >= m_rowCount && first == m_firstSha && next[m_rowCount - 1].id == m_lastSha));
    if (extends && count == m_rowCount)
        return;
    if (extends)
        beginInsertRows({}, m_rowCount, count - 1);
    else
        beginResetModel();
    m_filtered = filtered;
    m_rows = std::move(narrowed);
    m_rowCount = count;
    m_firstSha = first;
    m_lastSha = last;
    if (extends) {
        endInsertRows();
        return;
    }
    m_rowBySha.clear();
    m_indexedRows = 0;
    endResetModel();
}

const QList<CommitInfo>& CommitListModel::commits() const
{
    return m_filtered ? m_rows : m_history.commits();
}

void CommitListModel::repaintAll()
{
    if (m_rowCount > 0)
        Q_EMIT dataChanged(index(0), index(m_rowCount - 1));
}

int CommitListModel::rowOf(const QString& sha) const
{
    if (const auto found = m_rowBySha.constFind(sha); found != m_rowBySha.cend())
        return found.value();
    if (m_indexedRows < m_rowCount) {
        const QList<CommitInfo>& rows = commits();
        m_rowBySha.reserve(m_rowCount);
        for (; m_indexedRows < m_rowCount; ++m_indexedRows)
            m_rowBySha.insert(rows.at(m_indexedRows).id, m_indexedRows);
    }
    return m_rowBySha.value(sha, -1);
}

int CommitListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant CommitListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    const CommitInfo& commit = commitAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return commit.summary;
    case Qt::ToolTipRole:
        return QString(commit.id.left(10) + QStringLiteral(" · ") + commit.authorName + QStringLiteral(" · ")
                       + QLocale().toString(commit.authorDate, QLocale::LongFormat));
    case shaRole: return commit.id;
    default: return {};
    }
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
