#pragma once

#include <QStyledItemDelegate>

namespace pallix {
class InteractiveRebaseViewModel;
}

namespace pallix::ui {

// A rebase step's row: its action as a coloured tag, the short hash and the
// subject; a dropped commit struck through, a reworded one with its new subject.
class RebaseStepDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RebaseStepDelegate(InteractiveRebaseViewModel& plan, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    InteractiveRebaseViewModel& m_plan;
};

}  // namespace pallix::ui
