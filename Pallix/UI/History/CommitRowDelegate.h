#pragma once

#include <QStyledItemDelegate>

namespace pallix {
class HistoryViewModel;
}

namespace pallix::ui {

// Paints a history row: the graph column, the sync mark, branch and tag
// labels, the subject, and on the right the author, date and short hash.
class CommitRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CommitRowDelegate(HistoryViewModel& history, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The graph column's width for the history's lanes in a row `rowWidth`
    // wide; none in the table layout.
    int graphWidth(int rowWidth) const;
    static int rowHeight(const QFontMetrics& metrics);

private:
    QString headSHA() const;
    void paintDayHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        const QString& belowSHA) const;
    int paintLabels(QPainter& painter, const QStyleOptionViewItem& option, const QString& sha, int left,
                    int right) const;

    HistoryViewModel& m_history;
};

// "just now", "5 minutes ago", "yesterday", "3 weeks ago", or the date when older.
QString relativeDate(const QDateTime& date, const QDateTime& now);

}  // namespace pallix::ui
