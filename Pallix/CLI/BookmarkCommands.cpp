// The repository list: bookmarks list|add|remove|rename|group|move|sort|filter|import,
// on the same bookmarks.plist the application uses.
#include "Commands.h"
#include "RecordJson.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repositories/PlistStore.h"
#include "Repositories/RepositoryListError.h"
#include "Repositories/RepositoryManager.h"

#include <QFile>
#include <QFileInfo>

namespace pallix::cli {

namespace {

// The one usage text for every subcommand: requireArgument and usageError show it whenever
// arguments are missing or unknown.
const char bookmarksUsage[] =
    "bookmarks list | add PATH [--name N] [--group G] | remove ID [--trash] | rename ID NAME | group create NAME | "
    "group delete ID | move ID [--group G] | sort name|last-opened|date-added | filter TEXT | import FILE [--clear]";

// Each subcommand builds its own manager over a new PlistStore, so every run works on the
// bookmarks as they are stored at that moment.
RepositoryManager makeManager()
{
    return RepositoryManager(CliServices::instance().gitRunner(), PlistStore());
}

// The ids are written in plistUuidString's form, the same form that bookmarkID and groupID accept
// back.
QJsonObject groupJson(const BookmarkGroupData& group)
{
    return QJsonObject{
        {QStringLiteral("id"), plistUuidString(group.id)},
        {QStringLiteral("name"), group.name},
        {QStringLiteral("sortOrder"), group.sortOrder},
        {QStringLiteral("isExpanded"), group.isExpanded},
    };
}

// lastOpenedDate and groupID are left out of the object when unset rather than written as null;
// for example, an ungrouped bookmark has no "groupID" key.
QJsonObject bookmarkJson(const RepositoryBookmarkData& bookmark)
{
    QJsonObject object{
        {QStringLiteral("id"), plistUuidString(bookmark.id)},
        {QStringLiteral("path"), bookmark.path},
        {QStringLiteral("displayName"), bookmark.displayName},
        {QStringLiteral("addedDate"), isoDate(bookmark.addedDate)},
        {QStringLiteral("sortOrder"), bookmark.sortOrder},
    };
    if (bookmark.lastOpenedDate)
        object.insert(QStringLiteral("lastOpenedDate"), isoDate(*bookmark.lastOpenedDate));
    if (bookmark.groupID)
        object.insert(QStringLiteral("groupID"), plistUuidString(*bookmark.groupID));
    return object;
}

QJsonObject storeJson(const QList<BookmarkGroupData>& groups, const QList<RepositoryBookmarkData>& bookmarks)
{
    QJsonArray groupArray;
    for (const BookmarkGroupData& group : groups)
        groupArray.append(groupJson(group));
    QJsonArray bookmarkArray;
    for (const RepositoryBookmarkData& bookmark : bookmarks)
        bookmarkArray.append(bookmarkJson(bookmark));
    return QJsonObject{{QStringLiteral("groups"), groupArray}, {QStringLiteral("bookmarks"), bookmarkArray}};
}

// The format is two spaces, id, two spaces, name, two spaces, path. The folder check runs for each
// listed bookmark every time the list is printed.
QString bookmarkLine(const RepositoryBookmarkData& bookmark)
{
    QString line = QStringLiteral("  ") + plistUuidString(bookmark.id) + QStringLiteral("  ") + bookmark.displayName
                   + QStringLiteral("  ") + bookmark.path;
    if (!RepositoryManager::folderExists(bookmark))
        line += QStringLiteral("  (folder missing)");
    return line;
}

// The groups in order, each with its bookmarks, then the ungrouped ones.
QString listText(const QList<BookmarkGroupData>& groups, const QList<RepositoryBookmarkData>& bookmarks)
{
    QStringList lines;
    // Compares std::optional values, so std::nullopt matches only bookmarks without a group, and a
    // group id matches only that group's members, in the order of `bookmarks`.
    const auto appendMembers = [&lines, &bookmarks](const std::optional<QUuid>& groupID) {
        for (const RepositoryBookmarkData& bookmark : bookmarks) {
            if (bookmark.groupID == groupID)
                lines << bookmarkLine(bookmark);
        }
    };
    for (const BookmarkGroupData& group : groups) {
        lines << group.name + QStringLiteral(" (group ") + plistUuidString(group.id)
                     + (group.isExpanded ? QStringLiteral(")") : QStringLiteral(", collapsed)"));
        appendMembers(group.id);
    }
    // The "Ungrouped" heading is printed even when there are no ungrouped bookmarks.
    lines << QStringLiteral("Ungrouped");
    appendMembers(std::nullopt);
    return lines.join(QLatin1Char('\n'));
}

void printList(CliContext& context, const QList<BookmarkGroupData>& groups,
               const QList<RepositoryBookmarkData>& bookmarks)
{
    // In JSON mode the output is one object with "groups" and "bookmarks" arrays; otherwise it is
    // the indented text listing.
    if (context.json())
        context.printJson(storeJson(groups, bookmarks));
    else
        context.print(listText(groups, bookmarks));
}

void printList(CliContext& context, const RepositoryManager& manager)
{
    printList(context, manager.bookmarkGroups(), manager.bookmarks());
}

// A bookmark named by its id, its folder or its name.
QUuid bookmarkID(const RepositoryManager& manager, const QString& word)
{
    // A word that is not a UUID gives a null QUuid, so the check falls through. Lookups are tried
    // in order: an id naming an existing bookmark, then bookmarkForPath, then the first bookmark
    // whose display name or path equals the word exactly. When nothing matches, noSuchBookmark is
    // thrown.
    const QUuid id(word);
    if (!id.isNull() && manager.bookmark(id))
        return id;
    if (const std::optional<RepositoryBookmarkData> byPath = manager.bookmarkForPath(word))
        return byPath->id;
    for (const RepositoryBookmarkData& bookmark : manager.bookmarks()) {
        if (bookmark.displayName == word || bookmark.path == word)
            return bookmark.id;
    }
    throw RepositoryListError(RepositoryListError::Kind::noSuchBookmark, word);
}

// A group named by its id or its name.
QUuid groupID(const RepositoryManager& manager, const QString& word)
{
    const QUuid id(word);
    for (const BookmarkGroupData& group : manager.bookmarkGroups()) {
        // A single pass in group order, so when two groups share a name the first one wins. A name
        // that happens to parse as a UUID can still match by name.
        if ((!id.isNull() && group.id == id) || group.name == word)
            return group.id;
    }
    throw RepositoryListError(RepositoryListError::Kind::noSuchGroup, word);
}

std::optional<QUuid> optionalGroup(CliContext& context, const RepositoryManager& manager)
{
    // Without --group the result is std::nullopt, meaning no group. A --group that names no group
    // throws rather than falling back.
    const std::optional<QString> group = context.takeOption(QStringLiteral("--group"));
    if (!group)
        return std::nullopt;
    return groupID(manager, *group);
}

QCoro::Task<int> listBookmarks(CliContext& context)
{
    context.expectNoMoreArguments();
    printList(context, makeManager());
    co_return 0;
}

QCoro::Task<int> addBookmark(CliContext& context)
{
    RepositoryManager manager = makeManager();
    // Options are taken before the positional argument: takePositional skips words starting with
    // "-" but would otherwise take an option's value, such as N in "--name N", as the PATH.
    const std::optional<QString> name = context.takeOption(QStringLiteral("--name"));
    const std::optional<QUuid> group = optionalGroup(context, manager);
    const QString path = RepositoryManager::standardizedPath(requireArgument(context, bookmarksUsage));
    context.expectNoMoreArguments();
    // Without --name the folder's last component is used; for example, "/home/u/src/app" is named
    // "app".
    manager.addBookmark(path, name.value_or(QFileInfo(path).fileName()), group);
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> removeBookmark(CliContext& context)
{
    RepositoryManager manager = makeManager();
    const bool trash = context.takeFlag(QStringLiteral("--trash"));
    // The bookmark is resolved before the remaining arguments are checked, so an unknown ID fails
    // with noSuchBookmark first.
    const QUuid id = bookmarkID(manager, requireArgument(context, bookmarksUsage));
    context.expectNoMoreArguments();
    if (trash)
        manager.removeBookmarkAndTrashFolder(id);
    else
        manager.removeBookmark(id);
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> renameBookmark(CliContext& context)
{
    RepositoryManager manager = makeManager();
    const QUuid id = bookmarkID(manager, requireArgument(context, bookmarksUsage));
    const QString name = requireArgument(context, bookmarksUsage);
    context.expectNoMoreArguments();
    manager.renameBookmark(id, name);
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> groupBookmarks(CliContext& context)
{
    RepositoryManager manager = makeManager();
    // Both words are required before the action is checked, so "group list" with no second word
    // fails on the missing argument, not on the unknown action.
    const QString action = requireArgument(context, bookmarksUsage);
    const QString subject = requireArgument(context, bookmarksUsage);
    context.expectNoMoreArguments();
    if (action == QLatin1String("create"))
        manager.createGroup(subject);
    else if (action == QLatin1String("delete"))
        manager.deleteGroup(groupID(manager, subject));
    else
        throw usageError(bookmarksUsage);
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> moveBookmark(CliContext& context)
{
    RepositoryManager manager = makeManager();
    const std::optional<QUuid> group = optionalGroup(context, manager);
    const QUuid id = bookmarkID(manager, requireArgument(context, bookmarksUsage));
    context.expectNoMoreArguments();
    // Without --group, std::nullopt is passed as the target.
    manager.moveBookmark(id, group);
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> sortBookmarks(CliContext& context)
{
    const QString word = requireArgument(context, bookmarksUsage);
    context.expectNoMoreArguments();
    // Built once and reused. An unknown key is rejected before the manager is made, so a bad word
    // never opens the store.
    static const QHash<QString, BookmarkSortKey> keys = {
        {QStringLiteral("name"), BookmarkSortKey::name},
        {QStringLiteral("last-opened"), BookmarkSortKey::lastOpened},
        {QStringLiteral("date-added"), BookmarkSortKey::dateAdded},
    };
    if (!keys.contains(word))
        throw usageError(bookmarksUsage);
    RepositoryManager manager = makeManager();
    manager.sortBookmarks(keys.value(word));
    printList(context, manager);
    co_return 0;
}

QCoro::Task<int> filterBookmarks(CliContext& context)
{
    const QString text = requireArgument(context, bookmarksUsage);
    context.expectNoMoreArguments();
    const RepositoryManager manager = makeManager();
    const QList<RepositoryBookmarkData> matching = RepositoryManager::filtered(manager.bookmarks(), text);
    // An empty match prints a sentence only in text mode; JSON still prints the groups, with an
    // empty bookmarks array.
    if (matching.isEmpty() && !context.json())
        context.print(QStringLiteral("No repositories match."));
    else
        printList(context, manager.bookmarkGroups(), matching);
    co_return 0;
}

QCoro::Task<int> importBookmarks(CliContext& context)
{
    const bool clear = context.takeFlag(QStringLiteral("--clear"));
    const QString file = requireArgument(context, bookmarksUsage);
    context.expectNoMoreArguments();
    QFile input(file);
    // An unreadable file fails with Qt's error text before the store is touched. Decoding happens
    // before makeManager as well, so the order of steps keeps a bad file from reaching the store.
    if (!input.open(QIODevice::ReadOnly))
        throw CliError(file + QStringLiteral(" cannot be read: ") + input.errorString());
    const BookmarksStore imported = BookmarksStore::fromPlistValue(PlistStore::decode(input.readAll()));
    RepositoryManager manager = makeManager();
    // With --clear the `clear` argument is true; it is passed through to importBookmarks
    // unchanged.
    manager.importBookmarks(imported.groups, imported.bookmarks, clear);
    printList(context, manager);
    co_return 0;
}

// runSubCommand picks the entry whose name matches the subcommand word; any other word falls back
// to bookmarksUsage.
constexpr SubCommand bookmarkCommands[] = {
    {"list", &listBookmarks},     {"add", &addBookmark},   {"remove", &removeBookmark},
    {"rename", &renameBookmark},  {"group", &groupBookmarks}, {"move", &moveBookmark},
    {"sort", &sortBookmarks},     {"filter", &filterBookmarks}, {"import", &importBookmarks},
};

}  // namespace

QCoro::Task<int> bookmarksCommand(CliContext& context)
{
    return runSubCommand(context, bookmarkCommands, bookmarksUsage);
}

}  // namespace pallix::cli
