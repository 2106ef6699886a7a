#include "UI/History/CommitListModel.h"

#include "UI/Detached.h"
#include "Workspace/HistoryViewModel.h"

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
    QList<CommitInfo> next = m_history.filteredCommits();
    if (extends(m_rows, next)) {
        if (next.size() == m_rows.size())
            return;
        // Only the new rows are copied. Holding a share of the model's whole
        // list instead would make its next page copy every commit read so far.
        beginInsertRows({}, int(m_rows.size()), int(next.size()) - 1);
        for (qsizetype row = m_rows.size(); row < next.size(); ++row)
            m_rows.append(next.at(row));
        endInsertRows();
        return;
    }
    beginResetModel();
    m_rows = std::move(next);
    m_rowBySha.clear();
    m_indexedRows = 0;
    endResetModel();
}

void CommitListModel::repaintAll()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int CommitListModel::rowOf(const QString& sha) const
{
    if (const auto found = m_rowBySha.constFind(sha); found != m_rowBySha.cend())
        return found.value();
    if (m_indexedRows < m_rows.size()) {
        m_rowBySha.reserve(m_rows.size());
        for (; m_indexedRows < m_rows.size(); ++m_indexedRows)
            m_rowBySha.insert(m_rows.at(m_indexedRows).id, m_indexedRows);
    }
    return m_rowBySha.value(sha, -1);
}

int CommitListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommitListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CommitInfo& commit = m_rows[index.row()];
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
