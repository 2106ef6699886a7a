/*
 * Lays out QTreeWidget tables as flat lists: the first column stretches, and the other columns
 * keep a fixed width measured from their contents. setUp applies the layout once and ends by
 * measuring. fit only re-measures, so it has to run again whenever the rows change.
 */
#include "UI/History/ListColumns.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace pallix::ui::ListColumns {

namespace {

// Rows with the history list's air above and below the text.
class RoomyRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Adds 8 pixels to the style's own row height, so a 20-pixel row becomes 28.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 8);
    }
};

}  // namespace

void setUp(QTreeWidget& list, const QStringList& headers)
{
    list.setRootIsDecorated(false);
    list.setUniformRowHeights(true);
    list.setAlternatingRowColors(true);
    list.setHeaderLabels(headers);
    list.setItemDelegate(new RoomyRows(&list));
    QHeaderView* header = list.header();
    header->setStretchLastSection(false);
    // Only the first column follows the view's width; the header never resizes the fixed columns,
    // so fit() is what gives them their widths.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < headers.size(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Fixed);
    fit(list);
}

void fit(QTreeWidget& list)
{
    constexpr int gap = 18;
    for (int column = 1; column < list.columnCount(); ++column) {
        list.resizeColumnToContents(column);
        list.setColumnWidth(column, list.columnWidth(column) + gap);
    }
}

}  // namespace pallix::ui::ListColumns
