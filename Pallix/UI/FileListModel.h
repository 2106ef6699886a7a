#pragma once

#include "Records/StatusEntry.h"

#include <QAbstractListModel>
#include <QList>

namespace pallix::ui {

// One of the Changes screen's file lists as rows: the staged, the unstaged
// or the conflicted group of the working-copy model, with the status of the
// side the list shows.
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Group { staged, unstaged, conflicted };
    enum Role { PathRole = Qt::UserRole + 1, StatusRole };

    explicit FileListModel(Group group, QObject* parent = nullptr);

    Group group() const { return m_group; }
    const QList<StatusEntry>& entries() const { return m_entries; }
    // Replaces the rows; nothing happens when they are the same.
    void setEntries(const QList<StatusEntry>& entries);
    // The row of `path`, or -1.
    int rowOf(const QString& path) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    FileStatus statusOf(const StatusEntry& entry) const;

    Group m_group;
    QList<StatusEntry> m_entries;
};

}  // namespace pallix::ui
