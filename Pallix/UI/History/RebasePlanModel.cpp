/*
 * Presents the plan's steps as a flat list model. Dragged rows are serialized as their row
 * numbers, so a drop hands them to the plan's move instead of letting the view insert and remove
 * rows.
 */
#include "UI/History/RebasePlanModel.h"

#include "Workspace/InteractiveRebaseViewModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace pallix::ui {

namespace {

const QString rowsMimeType = QStringLiteral("application/x-pallix-rebase-rows");

}  // namespace

RebasePlanModel::RebasePlanModel(InteractiveRebaseViewModel& plan, QObject* parent)
    : QAbstractListModel(parent), m_plan(plan)
{
    // Moves, actions and messages all change rows in place; the count never changes.
    connect(&plan, &InteractiveRebaseViewModel::stepsChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    });
}

int RebasePlanModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_plan.steps().size());
}

QVariant RebasePlanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_plan.steps().size())
        return {};
    const RebaseStep& step = m_plan.steps()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Shows the action name, the first seven characters of the hash and the commit's summary;
        // a step whose commit the plan does not return falls back to a default-constructed
        // CommitInfo.
        return QString(rebaseActionName(step.action) + QLatin1Char(' ') + step.sha.left(7) + QLatin1Char(' ')
                       + m_plan.commit(step).value_or(CommitInfo()).summary);
    case Qt::ToolTipRole: return m_plan.commit(step).value_or(CommitInfo()).message();
    default: return {};
    }
}

Qt::ItemFlags RebasePlanModel::flags(const QModelIndex& index) const
{
    // Only the list's root accepts drops, so rows can be dropped between others but never onto
    // one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions RebasePlanModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList RebasePlanModel::mimeTypes() const
{
    return {rowsMimeType};
}

QMimeData* RebasePlanModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    // Each index becomes one int, in the order the view hands the indexes over; dropMimeData reads
    // them back until the stream ends.
    for (const QModelIndex& index : indexes)
        stream << index.row();
    auto* data = new QMimeData;
    data->setData(rowsMimeType, encoded);
    return data;
}

bool RebasePlanModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent)
{
    if (action != Qt::MoveAction || !data->hasFormat(rowsMimeType))
        return false;
    QList<int> rows;
    QDataStream stream(data->data(rowsMimeType));
    while (!stream.atEnd()) {
        int moved = 0;
        stream >> moved;
        rows.append(moved);
    }
    int destination = row;
    // A row of -1 means the drop was on empty space or on an item; empty space becomes the end of
    // the list, and an item becomes that item's row.
    if (destination < 0)
        destination = parent.isValid() ? parent.row() : rowCount();
    m_plan.move(rows, destination);
    // The plan moved the rows itself: the view must not remove the originals.
    return false;
}

}  // namespace pallix::ui
