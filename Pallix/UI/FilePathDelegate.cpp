/*
 * Paints each row as the file name followed by its folder in a fainter shade. The style first
 * draws the background, icon and focus with the item's text removed; the delegate then draws the
 * two parts itself inside the style's text rectangle. sizeHint keeps rows at least a little taller
 * than one line of text.
 */
#include "UI/FilePathDelegate.h"

#include <QApplication>
#include <QPainter>

namespace pallix::ui {

void FilePathDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString path = item.text;
    // With the text cleared the style draws everything but the text, leaving room for the two-part
    // path.
    item.text.clear();
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    // For "src/ui/main.cpp" the name is "main.cpp" and the folder "src/ui"; a path without a slash
    // has an empty folder and shows the name alone.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    const QString folder = slash < 0 ? QString() : path.left(slash);
    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;

    painter->save();
    painter->setFont(item.font);
    const QFontMetrics metrics(item.font);
    const QString shownName = metrics.elidedText(name, Qt::ElideMiddle, textRect.width());
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shownName);
    // The name's width plus two spaces of gap; the folder is drawn only if some width is left
    // after that.
    const int nameWidth = metrics.horizontalAdvance(shownName) + metrics.horizontalAdvance(QLatin1Char(' ')) * 2;
    if (!folder.isEmpty() && nameWidth < textRect.width()) {
        QColor quiet = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        quiet.setAlphaF(0.55);
        painter->setPen(quiet);
        const QRect folderRect = textRect.adjusted(nameWidth, 0, 0, 0);
        // Left elision keeps the end of the folder, the part nearest the file.
        painter->drawText(folderRect, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(folder, Qt::ElideLeft, folderRect.width()));
    }
    painter->restore();
}

QSize FilePathDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // At least the font's height plus 8 pixels, whatever the style suggests.
    size.setHeight(qMax(size.height(), option.fontMetrics.height() + 8));
    return size;
}

}  // namespace pallix::ui
