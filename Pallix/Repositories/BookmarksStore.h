/*
 * Declares the stored bookmark list, converted whole to and from a property list; its defaulted
 * equality compares both lists element by element, order included.
 */
#pragma once

#include "Repositories/BookmarkGroupData.h"
#include "Repositories/RepositoryBookmarkData.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace pallix {

// What bookmarks.plist holds: the groups and the bookmarks.
struct BookmarksStore {
    QList<BookmarkGroupData> groups;
    QList<RepositoryBookmarkData> bookmarks;

    bool operator==(const BookmarksStore&) const = default;

    static QString fileName() { return QStringLiteral("bookmarks.plist"); }

    QVariant plistValue() const;
    static BookmarksStore fromPlistValue(const QVariant& value);
};

}  // namespace pallix
