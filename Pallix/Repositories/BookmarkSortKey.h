#pragma once

#include "Repositories/BookmarkGroupData.h"
#include "Repositories/RepositoryBookmarkData.h"

#include <QList>
#include <QString>

namespace pallix {

// The "Sort Repositories By" choices.
enum class BookmarkSortKey { name, lastOpened, dateAdded };

// "Name", "Last Opened", "Date Added".
QString bookmarkSortKeyTitle(BookmarkSortKey key);

// By name in natural order; by either date most recent first, bookmarks never
// opened after the others in name order.
QList<RepositoryBookmarkData> sortedBookmarks(QList<RepositoryBookmarkData> bookmarks, BookmarkSortKey key);
QList<BookmarkGroupData> sortedGroupsByName(QList<BookmarkGroupData> groups);

}  // namespace pallix
