#include "UI/History/CommitListView.h"

namespace pallix::ui {

CommitListView::CommitListView(QWidget* parent)
    : QListView(parent)
{
}

QModelIndex CommitListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex index = QListView::moveCursor(action, modifiers);
    const bool upwards = action == MoveUp || action == MovePageUp || action == MovePrevious || action == MoveLeft;
    // Home and Page Up land on a header as readily as on a commit: go on in
    // the same direction, and stay put when no commit lies that way.
    while (index.isValid() && !(model()->flags(index) & Qt::ItemIsEnabled)) {
        const int row = index.row() + (upwards ? -1 : 1);
        if (row < 0 || row >= model()->rowCount(index.parent()))
            return currentIndex();
        index = model()->index(row, index.column(), index.parent());
    }
    return index;
}

}  // namespace pallix::ui
