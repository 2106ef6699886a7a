/*
 * Turns a list of status entries into list rows, each showing the file's path and the status of
 * the group the model was built for. setEntries picks between an in-place dataChanged and a full
 * model reset, depending on whether the paths still line up row for row. data answers the display,
 * icon, tooltip and two custom roles from the same entry, with statusOf choosing which of the
 * entry's statuses counts.
 */
#include "UI/FileListModel.h"

#include "UI/FileStatusIcon.h"

namespace pallix::ui {

FileListModel::FileListModel(Group group, QObject* parent) : QAbstractListModel(parent), m_group(group) {}

void FileListModel::setEntries(const QList<StatusEntry>& entries)
{
    // Equal lists emit nothing, so a refresh that brings the same status leaves views and their
    // selection untouched.
    if (entries == m_entries)
        return;
    // Rows whose file only changed status keep their place, so the
    // selection stays on them.
    if (entries.size() == m_entries.size()
        && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
                      [](const StatusEntry& a, const StatusEntry& b) { return a.path == b.path; })) {
        m_entries = entries;
        // Both lists are non-empty here, since two empty lists compare equal above, so index(size
        // - 1) is a valid row.
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    // Any change in the set or order of paths resets the model, which drops the views' selection
    // and current row.
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int FileListModel::rowOf(const QString& path) const
{
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].path == path)
            return int(row);
    }
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

FileStatus FileListModel::statusOf(const StatusEntry& entry) const
{
    switch (m_group) {
    case Group::staged: return entry.indexStatus;
    case Group::conflicted: return FileStatus::conflicted;
    // The unstaged group, and any value outside the enum, fall through to the working-copy status.
    case Group::unstaged: break;
    }
    return entry.workdirStatus;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const StatusEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case PathRole: return entry.path;
    case Qt::DecorationRole: return FileStatusIcon::icon(statusOf(entry));
    // For example "src/main.cpp — Modified".
    case Qt::ToolTipRole: return QString(entry.path + QStringLiteral(" — ") + FileStatusIcon::description(statusOf(entry)));
    case StatusRole: return int(statusOf(entry));
    default: break;
    }
    return {};
}

}  // namespace pallix::ui
