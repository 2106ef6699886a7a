#pragma once

#include "Records/CommitInfo.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>

namespace pallix {
class HistoryViewModel;
}

namespace pallix::ui {

// The rows of the history list: the commits the filter shows, in list order,
// with a day's header row above the first commit of each day. Pages the
// model reads are appended as rows; the view asks for the next page when it
// scrolls to the end.
class CommitListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // A commit row's hash; a header row's is the hash of the commit below it.
        shaRole = Qt::UserRole + 1,
        isDayHeaderRole,
    };
    using Clock = std::function<QDateTime()>;

    explicit CommitListModel(HistoryViewModel& history, QObject* parent = nullptr);

    HistoryViewModel& history() const { return m_history; }
    // The headers name days relative to this clock's "now" ("Today", "Monday").
    void setClock(Clock clock);
    QDateTime now() const { return m_clock(); }

    bool isDayHeader(int row) const { return m_rows[row].commit < 0; }
    // The commit of a commit row, or of the row below a header.
    const CommitInfo& commitAt(int row) const;
    // The list the rows are read from; it may hold more commits than there
    // are rows while a page is being added.
    const QList<CommitInfo>& commits() const;
    // The row of a commit, or -1 when it is not shown.
    int rowOf(const QString& sha) const;
    // The header's text: "Today", "Yesterday", a weekday within the week, else the date.
    QString dayName(const QDate& day) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // A row is a commit (its index in commits()) or the header of the day of the commit below it.
    struct Row {
        int commit = -1;
        int below = 0;
    };

    void showCommits();
    void appendRows(int firstCommit, bool announce);
    void repaintAll();

    HistoryViewModel& m_history;
    Clock m_clock;
    // The filter's commits while there is one.
    QList<CommitInfo> m_narrowed;
    bool m_filtered = false;
    int m_commitCount = 0;
    // The ends of the commits shown, to tell a further page from a new listing.
    QString m_firstSha;
    QString m_lastSha;
    QList<Row> m_rows;
    // The rows above m_indexedRows by hash. The index catches up when asked,
    // not with every page: at tens of thousands of rows a rehash would hold
    // up the frame that appends a page.
    mutable QHash<QString, int> m_rowBySha;
    mutable int m_indexedRows = 0;
};

// The calendar day a commit is grouped under: when it was committed, in local time.
QDate commitDay(const CommitInfo& commit);

}  // namespace pallix::ui
