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
    return {};
}

QString bookmarkSortKeyCaseName(BookmarkSortKey key)
{
    switch (key) {
    case BookmarkSortKey::name:
        return QStringLiteral("name");
    case BookmarkSortKey::lastOpened:
        return QStringLiteral("lastOpened");
    case BookmarkSortKey::dateAdded:
        return QStringLiteral("dateAdded");
    }
    return {};
}

std::optional<BookmarkSortKey> bookmarkSortKeyNamed(const QString& caseName)
{
    for (BookmarkSortKey key : {BookmarkSortKey::name, BookmarkSortKey::lastOpened, BookmarkSortKey::dateAdded}) {
        if (bookmarkSortKeyCaseName(key) == caseName)
            return key;
    }
    return std::nullopt;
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
    return left.has_value() && !right.has_value();
}

}  // namespace

QList<RepositoryBookmarkData> sortedBookmarks(QList<RepositoryBookmarkData> bookmarks, BookmarkSortKey key)
{
    const auto sameDate = [](const std::optional<QDateTime>& left, const std::optional<QDateTime>& right) {
        return left == right;
    };
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
                     [key, &sameDate](const RepositoryBookmarkData& left, const RepositoryBookmarkData& right) {
                         switch (key) {
                         case BookmarkSortKey::name:
                             return byName(left, right);
                         case BookmarkSortKey::lastOpened:
                             if (!sameDate(left.lastOpenedDate, right.lastOpenedDate))
                                 return newerFirst(left.lastOpenedDate, right.lastOpenedDate);
                             return byName(left, right);
                         case BookmarkSortKey::dateAdded:
                             if (left.addedDate != right.addedDate)
                                 return left.addedDate > right.addedDate;
                             return byName(left, right);
                         }
                         return false;
                     });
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
