#pragma once

#include <QAbstractListModel>

namespace pallix {
class InteractiveRebaseViewModel;
}

namespace pallix::ui {

// The rows of the rebase editor: the plan's steps in replay order. Rows are
// dragged to a new place; the plan does the move.
class RebasePlanModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit RebasePlanModel(InteractiveRebaseViewModel& plan, QObject* parent = nullptr);

    InteractiveRebaseViewModel& plan() const { return m_plan; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    InteractiveRebaseViewModel& m_plan;
};

}  // namespace pallix::ui
