#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>

namespace pallix {

// A named group of bookmarks in the repository list.
struct BookmarkGroupData {
    QUuid id;
    QString name;
    qint64 sortOrder = 0;
    bool isExpanded = true;

    bool operator==(const BookmarkGroupData&) const = default;

    QVariant plistValue() const;
    static BookmarkGroupData fromPlistValue(const QVariant& value);
};

}  // namespace pallix
