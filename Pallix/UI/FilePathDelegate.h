#pragma once

#include <QStyledItemDelegate>

namespace pallix::ui {

// Paints a file row as its name followed by its folder in a quieter colour,
// the way a long path stays readable in a narrow list.
class FilePathDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace pallix::ui
