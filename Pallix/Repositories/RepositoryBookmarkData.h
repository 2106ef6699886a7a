#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace pallix {

// One repository in the user's list. Renaming changes `displayName` only,
// never the folder.
struct RepositoryBookmarkData {
    QUuid id;
    QString path;  // absolute folder path
    QString displayName;
    QDateTime addedDate;
    std::optional<QDateTime> lastOpenedDate;
    qint64 sortOrder = 0;
    std::optional<QUuid> groupID;  // none: ungrouped

    bool operator==(const RepositoryBookmarkData&) const = default;

    // A dictionary keyed by the field names; absent optionals are absent keys.
    QVariant plistValue() const;
    static RepositoryBookmarkData fromPlistValue(const QVariant& value);
};

// UUIDs as the property lists hold them: upper-case, without braces.
QString plistUuidString(const QUuid& id);

}  // namespace pallix
