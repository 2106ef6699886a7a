#pragma once

#include <QListView>

namespace pallix::ui {

// The history list: the keys that move the current row step over the day
// headers, which can be neither current nor selected.
class CommitListView : public QListView {
    Q_OBJECT

public:
    explicit CommitListView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace pallix::ui
