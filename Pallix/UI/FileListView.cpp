/*
 * Paints the list as QListView does, then, when a model is set but has no rows, draws the empty
 * text centred and word-wrapped in faded text colour.
 */
#include "UI/FileListView.h"

#include <QPainter>

namespace pallix::ui {

FileListView::FileListView(QString emptyText, QWidget* parent) : QListView(parent), m_emptyText(std::move(emptyText))
{
}

void FileListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!model() || model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    QColor quiet = palette().color(QPalette::Text);
    quiet.setAlphaF(0.45f);
    painter.setPen(quiet);
    // The 12-pixel side margins keep wrapped text off the view's edges.
    painter.drawText(viewport()->rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

}  // namespace pallix::ui
