/*
 * Serializes the bookmark list as a dictionary holding a "groups" and a "bookmarks" array, each
 * element converted by its own type's plist methods; reading throws on the first damaged record
 * instead of returning part of the store.
 */
#include "Repositories/BookmarksStore.h"

#include "Repositories/PlistFields.h"

namespace pallix {

QVariant BookmarksStore::plistValue() const
{
    QVariantList groupValues;
    for (const BookmarkGroupData& group : groups)
        groupValues.append(group.plistValue());
    QVariantList bookmarkValues;
    for (const RepositoryBookmarkData& bookmark : bookmarks)
        bookmarkValues.append(bookmark.plistValue());
    return QVariantMap{
        {QStringLiteral("groups"), groupValues},
        {QStringLiteral("bookmarks"), bookmarkValues},
    };
}

BookmarksStore BookmarksStore::fromPlistValue(const QVariant& value)
{
    const PlistFields fields(value, QStringLiteral("bookmark list"));
    BookmarksStore store;
    // Both keys are required; plistValue always writes them, even when empty.
    for (const QVariant& group : fields.list(QStringLiteral("groups")))
        store.groups.append(BookmarkGroupData::fromPlistValue(group));
    for (const QVariant& bookmark : fields.list(QStringLiteral("bookmarks")))
        store.bookmarks.append(RepositoryBookmarkData::fromPlistValue(bookmark));
    return store;
}

}  // namespace pallix
