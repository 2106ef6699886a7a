#pragma once

#include "Records/CommitInfo.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace pallix {
class HistoryViewModel;
}

namespace pallix::ui {

// The rows of the history list: the commits the filter shows, in list order.
// Pages the model reads are appended as rows; the view asks for the next
// page when it scrolls to the end.
class CommitListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { shaRole = Qt::UserRole + 1 };

    explicit CommitListModel(HistoryViewModel& history, QObject* parent = nullptr);

    HistoryViewModel& history() const { return m_history; }
    const CommitInfo& commitAt(int row) const { return commits()[row]; }
    // The list the rows are read from; it may hold more commits than there
    // are rows while a page is being added.
    const QList<CommitInfo>& commits() const;
    // The row of a commit, or -1 when it is not shown.
    int rowOf(const QString& sha) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void showCommits();
    void repaintAll();

    HistoryViewModel& m_history;
    // The filter's commits while there is one.
    QList<CommitInfo> m_rows;
    bool m_filtered = false;
    int m_rowCount = 0;
    // The ends of the rows shown, to tell a further page from a new listing.
    QString m_firstSha;
    QString m_lastSha;
    // The rows above m_indexedRows by hash. The index catches up when asked,
    // not with every page: at tens of thousands of rows a rehash would hold
    // up the frame that appends a page.
    mutable QHash<QString, int> m_rowBySha;
    mutable int m_indexedRows = 0;
};

}  // namespace pallix::ui
