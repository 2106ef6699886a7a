/*
 * Orders bookmarks for the repository list by one of three keys, and orders groups by name. Each
 * ordering uses std::stable_sort with naturalNameLess as the last tie-breaker, so bookmarks with
 * equal dates fall into natural name order and equal names keep their input order. The list is
 * taken by value and returned sorted.
 */
#include "Repositories/BookmarkSortKey.h"

#include "Repositories/NaturalNameOrder.h"

#include <algorithm>

namespace pallix {

QString bookmarkSortKeyTitle(BookmarkSortKey key)
{
    switch (key) {
    case BookmarkSortKey::name:
        return QStringLiteral("Name");
    case BookmarkSortKey::lastOpened:
        return QStringLiteral("Last Opened");
    case BookmarkSortKey::dateAdded:
        return QStringLiteral("Date Added");
    }
    // Reached only for a value outside the enum's three cases.
    return {};
}

namespace {

bool byName(const RepositoryBookmarkData& left, const RepositoryBookmarkData& right)
{
    return naturalNameLess(left.displayName, right.displayName);
}

// Most recent first; no date after every date.
bool newerFirst(const std::optional<QDateTime>& left, const std::optional<QDateTime>& right)
{
    if (left && right)
        return *left > *right;
    // With one side missing, the dated one comes first; two missing dates are equal, and
    // sortedBookmarks catches that before calling here.
    return left.has_value() && !right.has_value();
}

}  // namespace

QList<RepositoryBookmarkData> sortedBookmarks(QList<RepositoryBookmarkData> bookmarks, BookmarkSortKey key)
{
    const auto before = [key](const RepositoryBookmarkData& left, const RepositoryBookmarkData& right) {
        switch (key) {
        case BookmarkSortKey::name:
            break;
        case BookmarkSortKey::lastOpened:
            // Comparing the optionals first sends equal dates, including two never-opened
            // bookmarks, on to the name comparison.
            if (left.lastOpenedDate != right.lastOpenedDate)
                return newerFirst(left.lastOpenedDate, right.lastOpenedDate);
            break;
        case BookmarkSortKey::dateAdded:
            if (left.addedDate != right.addedDate)
                return left.addedDate > right.addedDate;
            break;
        }
        return byName(left, right);
    };
    std::stable_sort(bookmarks.begin(), bookmarks.end(), before);
    return bookmarks;
}

QList<BookmarkGroupData> sortedGroupsByName(QList<BookmarkGroupData> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const BookmarkGroupData& left, const BookmarkGroupData& right) {
        return naturalNameLess(left.name, right.name);
    });
    return groups;
}

}  // namespace pallix
