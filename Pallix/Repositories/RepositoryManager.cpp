/*
 * Keeps the user's bookmark groups and bookmarks in memory, each list sorted by sortOrder. Every
 * change follows one pattern: copy the member list, edit the copy, hand it to setLists (which
 * sorts and publishes it with its change signal), then save, which rewrites the whole bookmarks
 * file through PlistStore. Lookups by id throw RepositoryListError before anything is edited, so a
 * failed change leaves both the lists and the file as they were. The coroutines that open,
 * initialise and clone repositories copy what they need before awaiting, and use a QPointer to
 * touch the manager afterwards only if it still exists.
 */
#include "Repositories/RepositoryManager.h"

#include "Core/Published.h"
#include "Git/GitShell.h"
#include "Repositories/CloneProgressParser.h"
#include "Repositories/RepositoryListError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace pallix {

namespace {

Q_LOGGING_CATEGORY(lcRepositoryManager, "pallix.RepositoryManager")

template <typename Record>
void sortBySortOrder(QList<Record>& records)
{
    // The sort is stable, so records with equal sortOrder keep the order they arrived in.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& left, const Record& right) { return left.sortOrder < right.sortOrder; });
}

// Numbers the records in the order of `order`, those not named after them.
template <typename Record>
void renumber(QList<Record>& records, const QList<QUuid>& order)
{
    // Example: records A(0), B(1), C(2) with order [C, X] give C 0, A 1, B 2. The unknown X is
    // skipped, and a repeated id is found only once because its record was already erased.
    QList<Record> arranged;
    for (const QUuid& id : order) {
        const auto it = std::find_if(records.begin(), records.end(), [&id](const Record& r) { return r.id == id; });
        if (it != records.end()) {
            arranged.append(*it);
            records.erase(it);
        }
    }
    // The records that order does not name keep their relative order and follow the named ones.
    arranged.append(records);
    // The numbers end up dense from zero, whatever the old values were.
    for (qsizetype index = 0; index < arranged.size(); ++index)
        arranged[index].sortOrder = index;
    records = arranged;
}

template <typename Record>
QList<QUuid> idsOf(const QList<Record>& records)
{
    QList<QUuid> ids;
    for (const Record& record : records)
        ids.append(record.id);
    return ids;
}

QStringList initArguments()
{
    return {QStringLiteral("init")};
}

QStringList svnCloneArguments(const QString& url, const QString& path)
{
    return {QStringLiteral("svn"), QStringLiteral("clone"), QStringLiteral("--stdlayout"), url, path};
}

}  // namespace

// The default clock reads the current UTC time; setClock can replace it.
RepositoryManager::RepositoryManager(std::shared_ptr<GitRunner> runner, PlistStore store, QObject* parent)
    : QObject(parent), m_runner(std::move(runner)), m_store(std::move(store)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Loading happens during construction, so the lists are filled before any caller can read
    // them.
    load();
}

void RepositoryManager::load()
{
    // A missing or unreadable file gives nothing, and both lists stay empty. PlistStore moves an
    // unreadable file aside before the next save replaces it.
    const std::optional<BookmarksStore> stored = m_store.load<BookmarksStore>(BookmarksStore::fileName());
    if (stored)
        setLists(stored->groups, stored->bookmarks);
}

void RepositoryManager::save()
{
    // The result is not checked; PlistStore logs a failed write, and the in-memory lists keep the
    // change either way.
    m_store.save(BookmarksStore{m_bookmarkGroups, m_bookmarks}, BookmarksStore::fileName());
}

void RepositoryManager::setLists(QList<BookmarkGroupData> groups, QList<RepositoryBookmarkData> bookmarks)
{
    // Every list passes through here, so the sortOrder order holds for the public getters whatever
    // order a caller built.
    sortBySortOrder(groups);
    sortBySortOrder(bookmarks);
    publish(this, m_bookmarkGroups, std::move(groups), &RepositoryManager::bookmarkGroupsChanged);
    publish(this, m_bookmarks, std::move(bookmarks), &RepositoryManager::bookmarksChanged);
}

QDateTime RepositoryManager::now() const
{
    // Converting through whole seconds drops the milliseconds. For example, 12:00:05.789 becomes
    // 12:00:05, matching what the file keeps, so a saved and reloaded bookmark still compares
    // equal.
    const QDateTime time = m_clock().toUTC();
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
}

QString RepositoryManager::standardizedPath(const QString& path)
{
    // absoluteFilePath resolves a relative path against the current directory, and cleanPath folds
    // "." and "..", so "/a/b/../c" becomes "/a/c". Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

template <typename Record>
qint64 RepositoryManager::nextSortOrder(const QList<Record>& records)
{
    // One past the largest sortOrder, or 0 for an empty list. For example, orders 0, 3 and 1 give
    // 4, so gaps are never refilled.
    qint64 next = 0;
    for (const Record& record : records)
        next = std::max(next, record.sortOrder + 1);
    return next;
}

qsizetype RepositoryManager::bookmarkIndex(const QUuid& id) const
{
    for (qsizetype index = 0; index < m_bookmarks.size(); ++index) {
        if (m_bookmarks[index].id == id)
            return index;
    }
    // The id in the message is spelled as the file spells it.
    throw RepositoryListError(RepositoryListError::Kind::noSuchBookmark, plistUuidString(id));
}

qsizetype RepositoryManager::groupIndex(const QUuid& id) const
{
    for (qsizetype index = 0; index < m_bookmarkGroups.size(); ++index) {
        if (m_bookmarkGroups[index].id == id)
            return index;
    }
    throw RepositoryListError(RepositoryListError::Kind::noSuchGroup, plistUuidString(id));
}

std::optional<RepositoryBookmarkData> RepositoryManager::bookmark(const QUuid& id) const
{
    for (const RepositoryBookmarkData& bookmark : m_bookmarks) {
        if (bookmark.id == id)
            return bookmark;
    }
    return std::nullopt;
}

std::optional<RepositoryBookmarkData> RepositoryManager::bookmarkForPath(const QString& path) const
{
    // Both sides are standardised, so a stored path and a query written differently for the same
    // folder still match.
    const QString wanted = standardizedPath(path);
    for (const RepositoryBookmarkData& bookmark : m_bookmarks) {
        if (standardizedPath(bookmark.path) == wanted)
            return bookmark;
    }
    return std::nullopt;
}

QCoro::Task<std::unique_ptr<GitRepository>> RepositoryManager::openRepository(QString path)
{
    // The QPointer turns null if the manager is destroyed while the coroutine is suspended.
    const QPointer<RepositoryManager> self(this);
    // A local copy of the runner keeps git usable even if the manager goes away during the await.
    const std::shared_ptr<GitRunner> runner = m_runner;
    qCInfo(lcRepositoryManager, "Opening repository at %s", qUtf8Printable(path));
    std::unique_ptr<GitRepository> repository;
    try {
        // A missing folder fails here with folderMissing before git is started.
        if (!QFileInfo(path).isDir())
            throw RepositoryListError(RepositoryListError::Kind::folderMissing, path);
        repository = co_await GitRepository::open(path, runner);
    } catch (const Error& error) {
        qCWarning(lcRepositoryManager, "Failed to open repository at %s: %s", qUtf8Printable(path),
                  qUtf8Printable(error.description()));
        // The error is only logged here; the caller receives the same exception.
        throw;
    }
    // The last-opened date is stamped only after a successful open, and only while the manager
    // still exists.
    if (self)
        stampOpened(path);
    co_return repository;
}

void RepositoryManager::stampOpened(const QString& path)
{
    const std::optional<RepositoryBookmarkData> opened = bookmarkForPath(path);
    // Opening a folder that has no bookmark changes nothing and writes nothing.
    if (!opened)
        return;
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    bookmarks[bookmarkIndex(opened->id)].lastOpenedDate = now();
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
}

RepositoryBookmarkData RepositoryManager::addBookmark(const QString& path, const QString& displayName,
                                                      std::optional<QUuid> groupID)
{
    // An existing bookmark for the same folder is returned unchanged; the new name and group are
    // ignored.
    if (const std::optional<RepositoryBookmarkData> existing = bookmarkForPath(path)) {
        qCInfo(lcRepositoryManager, "Bookmark already exists for %s", qUtf8Printable(path));
        return *existing;
    }
    qCInfo(lcRepositoryManager, "Adding bookmark: %s at %s", qUtf8Printable(displayName), qUtf8Printable(path));
    // The stored path is the standardised one, and the bookmark goes to the end of the order.
    const RepositoryBookmarkData added{QUuid::createUuid(), standardizedPath(path), displayName, now(),
                                       std::nullopt,        nextSortOrder(m_bookmarks), groupID};
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    bookmarks.append(added);
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
    return added;
}

void RepositoryManager::removeBookmark(const QUuid& id)
{
    // An unknown id throws here, before anything is logged or changed.
    const qsizetype index = bookmarkIndex(id);
    qCInfo(lcRepositoryManager, "Removing bookmark: %s", qUtf8Printable(m_bookmarks[index].displayName));
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    bookmarks.removeAt(index);
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
}

void RepositoryManager::removeBookmarkAndTrashFolder(const QUuid& id)
{
    const QString path = m_bookmarks[bookmarkIndex(id)].path;
    // A folder that is already gone is not an error; only a refused trash throws, and then the
    // bookmark stays in the list.
    if (QFileInfo::exists(path) && !QFile::moveToTrash(path))
        throw RepositoryListError(RepositoryListError::Kind::trashFailed, path);
    removeBookmark(id);
}

void RepositoryManager::renameBookmark(const QUuid& id, const QString& displayName)
{
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    bookmarks[bookmarkIndex(id)].displayName = displayName;
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
}

void RepositoryManager::moveBookmark(const QUuid& id, std::optional<QUuid> groupID)
{
    // Called only for its throw: it rejects an unknown group before the bookmark is touched. No
    // group means ungrouped.
    if (groupID)
        groupIndex(*groupID);
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    bookmarks[bookmarkIndex(id)].groupID = groupID;
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
}

void RepositoryManager::reorderBookmarks(const QList<QUuid>& order)
{
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    // Ids in order that match no bookmark are ignored.
    renumber(bookmarks, order);
    setLists(m_bookmarkGroups, std::move(bookmarks));
    save();
}

void RepositoryManager::sortBookmarks(BookmarkSortKey key)
{
    // Routed through reorderBookmarks, so the chosen order is written into sortOrder and saved.
    reorderBookmarks(idsOf(sortedBookmarks(m_bookmarks, key)));
}

BookmarkGroupData RepositoryManager::createGroup(const QString& name)
{
    qCInfo(lcRepositoryManager, "Creating group: %s", qUtf8Printable(name));
    const BookmarkGroupData created{QUuid::createUuid(), name, nextSortOrder(m_bookmarkGroups), true};
    QList<BookmarkGroupData> groups = m_bookmarkGroups;
    groups.append(created);
    setLists(std::move(groups), m_bookmarks);
    save();
    return created;
}

void RepositoryManager::deleteGroup(const QUuid& id)
{
    const qsizetype index = groupIndex(id);
    qCInfo(lcRepositoryManager, "Deleting group: %s", qUtf8Printable(m_bookmarkGroups[index].name));
    QList<BookmarkGroupData> groups = m_bookmarkGroups;
    groups.removeAt(index);
    QList<RepositoryBookmarkData> bookmarks = m_bookmarks;
    for (RepositoryBookmarkData& bookmark : bookmarks) {
        // Bookmarks in the deleted group become ungrouped rather than keeping an id that no longer
        // matches any group.
        if (bookmark.groupID == id)
            bookmark.groupID.reset();
    }
    setLists(std::move(groups), std::move(bookmarks));
    save();
}

void RepositoryManager::renameGroup(const QUuid& id, const QString& name)
{
    QList<BookmarkGroupData> groups = m_bookmarkGroups;
    groups[groupIndex(id)].name = name;
    setLists(std::move(groups), m_bookmarks);
    save();
}

void RepositoryManager::setGroupExpanded(const QUuid& id, bool isExpanded)
{
    QList<BookmarkGroupData> groups = m_bookmarkGroups;
    groups[groupIndex(id)].isExpanded = isExpanded;
    setLists(std::move(groups), m_bookmarks);
    save();
}

void RepositoryManager::reorderGroups(const QList<QUuid>& order)
{
    QList<BookmarkGroupData> groups = m_bookmarkGroups;
    renumber(groups, order);
    setLists(std::move(groups), m_bookmarks);
    save();
}

void RepositoryManager::sortGroupsByName()
{
    // Like sortBookmarks, the sorted order is stored as sortOrder 0 through n-1.
    reorderGroups(idsOf(sortedGroupsByName(m_bookmarkGroups)));
}

void RepositoryManager::clearAll()
{
    qCInfo(lcRepositoryManager, "Clearing all bookmark data");
    // The file is rewritten with empty lists; it is not deleted.
    setLists({}, {});
    save();
}

void RepositoryManager::importBookmarks(const QList<BookmarkGroupData>& groups,
                                        const QList<RepositoryBookmarkData>& bookmarks, bool clearFirst)
{
    // With clearFirst the merge starts from empty lists, so only the imported records remain.
    QList<BookmarkGroupData> mergedGroups = clearFirst ? QList<BookmarkGroupData>() : m_bookmarkGroups;
    QList<RepositoryBookmarkData> mergedBookmarks = clearFirst ? QList<RepositoryBookmarkData>() : m_bookmarks;
    for (BookmarkGroupData group : groups) {
        // A group whose id is already present is skipped. Because the merged list grows as groups
        // are added, a repeated id within the import is skipped too.
        if (std::any_of(mergedGroups.cbegin(), mergedGroups.cend(),
                        [&group](const BookmarkGroupData& known) { return known.id == group.id; }))
            continue;
        // The imported sortOrder is replaced, so imported records follow the existing ones in the
        // order given.
        group.sortOrder = nextSortOrder(mergedGroups);
        mergedGroups.append(group);
    }
    for (RepositoryBookmarkData bookmark : bookmarks) {
        const QString path = standardizedPath(bookmark.path);
        if (std::any_of(mergedBookmarks.cbegin(), mergedBookmarks.cend(),
                        [&bookmark, &path](const RepositoryBookmarkData& known) {
                            // A bookmark is skipped when its id, or its standardised folder, is
                            // already present.
                            return known.id == bookmark.id || standardizedPath(known.path) == path;
                        }))
            continue;
        bookmark.sortOrder = nextSortOrder(mergedBookmarks);
        mergedBookmarks.append(bookmark);
    }
    setLists(std::move(mergedGroups), std::move(mergedBookmarks));
    save();
    // The counts logged are of the records offered, including those skipped.
    qCInfo(lcRepositoryManager, "Imported %ld groups, %ld bookmarks (clearFirst: %d)", long(groups.size()),
           long(bookmarks.size()), int(clearFirst));
}

QCoro::Task<std::unique_ptr<GitRepository>> RepositoryManager::initRepository(QString folder)
{
    const QPointer<RepositoryManager> self(this);
    const std::shared_ptr<GitRunner> runner = m_runner;
    const QString path = standardizedPath(folder);
    qCInfo(lcRepositoryManager, "Initializing repository at %s", qUtf8Printable(path));
    // Makes the folder and any missing parents; an existing folder is left as it is.
    QDir().mkpath(path);
    const GitShell shell(path, runner);
    QCoro::Task<ShellResult> run = shell.runChecked(initArguments());
    co_await run;
    qCInfo(lcRepositoryManager, "Repository initialized: %s", qUtf8Printable(path));
    // If the manager is gone, the repository is still opened and returned, but no bookmark is
    // added.
    if (!self)
        co_return co_await GitRepository::open(path, runner);
    // The bookmark is named after the folder's last path component. openRepository then also
    // stamps its last-opened date.
    addBookmark(path, QFileInfo(path).fileName());
    co_return co_await openRepository(path);
}

QCoro::Task<void> RepositoryManager::clone(QString url, QString destination, CloneProgressHandler progress,
                                           CancellationToken cancellation)
{
    const QPointer<RepositoryManager> self(this);
    const QString path = standardizedPath(destination);
    qCInfo(lcRepositoryManager, "Cloning %s to %s", qUtf8Printable(url), qUtf8Printable(path));
    // Standard error arrives on the draining thread; the handler runs on the
    // interface thread, where the application object lives.
    QObject* const interfaceThread = QCoreApplication::instance();
    // Each standard-error chunk is parsed; a chunk that is not progress, or a call with an empty
    // handler, forwards nothing.
    const auto onStderr = [interfaceThread, progress](const QString& chunk) {
        if (std::optional<CloneProgress> parsed = parseCloneProgress(chunk); parsed && progress) {
            // A queued call on the application object moves the handler onto the thread that
            // object lives on, with its own copy of the parsed value.
            QMetaObject::invokeMethod(
                interfaceThread, [progress, parsed = *parsed] { progress(parsed); }, Qt::QueuedConnection);
        }
    };
    // git makes the missing folders of the destination itself, but it runs
    // in the parent, which must be there first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        // git runs in the parent folder, with the destination given as the full path.
        const GitShell shell(QFileInfo(path).absolutePath(), m_runner);
        QCoro::Task<ShellResult> run = shell.runStreaming(cloneArguments(url, path), {}, onStderr, cancellation);
        co_await run;
    } catch (const Error& error) {
        qCWarning(lcRepositoryManager, "Clone failed: %s", qUtf8Printable(error.description()));
        throw;
    }
    qCInfo(lcRepositoryManager, "Clone complete: %s", qUtf8Printable(path));
    // A failed clone rethrows before this point, so only a successful clone is bookmarked, and
    // only while the manager still exists.
    if (self)
        addBookmark(path, QFileInfo(path).fileName());
}

QCoro::Task<void> RepositoryManager::svnClone(QString url, QString destination)
{
    // No bookmark is added, and the manager is not used after the await.
    const QString path = standardizedPath(destination);
    qCInfo(lcRepositoryManager, "git svn clone %s to %s", qUtf8Printable(url), qUtf8Printable(path));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const GitShell shell(QFileInfo(path).absolutePath(), m_runner);
    QCoro::Task<ShellResult> run = shell.runChecked(svnCloneArguments(url, path));
    co_await run;
}

bool RepositoryManager::folderExists(const RepositoryBookmarkData& bookmark)
{
    // isDir is false for a path that now holds a regular file, so that also counts as gone.
    return QFileInfo(bookmark.path).isDir();
}

QList<RepositoryBookmarkData> RepositoryManager::filtered(const QList<RepositoryBookmarkData>& bookmarks,
                                                          const QString& text)
{
    const QString needle = text.trimmed();
    // Empty or all-blank text keeps every bookmark.
    if (needle.isEmpty())
        return bookmarks;
    QList<RepositoryBookmarkData> matching;
    for (const RepositoryBookmarkData& bookmark : bookmarks) {
        // The match is a case-insensitive substring of the name or the path. For example, "  pal "
        // matches "Pallix".
        if (bookmark.displayName.contains(needle, Qt::CaseInsensitive)
            || bookmark.path.contains(needle, Qt::CaseInsensitive))
            matching.append(bookmark);
    }
    return matching;
}

QString RepositoryManager::removalQuestion(const QString& displayName)
{
    // The display name is wrapped in curly quotation marks.
    return QStringLiteral("\u201C") + displayName
           + QStringLiteral("\u201D is removed from Pallix. Keep its folder on disk, ")
           + QStringLiteral("or move it to the Trash along with any uncommitted work in it?");
}

}  // namespace pallix
