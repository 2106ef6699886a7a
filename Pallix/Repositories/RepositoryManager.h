#pragma once

#include "Process/CancellationToken.h"
#include "Process/GitRunner.h"
#include "Repositories/BookmarkGroupData.h"
#include "Repositories/BookmarkSortKey.h"
#include "Repositories/BookmarksStore.h"
#include "Repositories/CloneProgress.h"
#include "Repositories/PlistStore.h"
#include "Repositories/RepositoryBookmarkData.h"
#include "Repository/GitRepository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

// The user's list of repositories for the whole process: the bookmarks and
// their groups, loaded from bookmarks.plist once and written in full after
// every change, and the place where repositories are opened, initialised and
// cloned. Removing a bookmark never touches the folder unless the user asks
// for it to go to the trash. Lives on the interface thread.
class RepositoryManager : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Called on the interface thread with each progress git reports.
    using CloneProgressHandler = std::function<void(const CloneProgress&)>;

    // `runner` runs git with the application's environment for every
    // repository; `store` holds bookmarks.plist.
    RepositoryManager(std::shared_ptr<GitRunner> runner, PlistStore store, QObject* parent = nullptr);

    // The current time; dates are kept to the second, as the file holds them.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // In their order (sortOrder).
    const QList<BookmarkGroupData>& bookmarkGroups() const { return m_bookmarkGroups; }
    const QList<RepositoryBookmarkData>& bookmarks() const { return m_bookmarks; }
    std::optional<RepositoryBookmarkData> bookmark(const QUuid& id) const;
    std::optional<RepositoryBookmarkData> bookmarkForPath(const QString& path) const;
    const PlistStore& store() const { return m_store; }

    QCoro::Task<std::unique_ptr<GitRepository>> openRepository(QString path);

    // The bookmark for the folder: the one there is, or a new one.
    RepositoryBookmarkData addBookmark(const QString& path, const QString& displayName,
                                       std::optional<QUuid> groupID = std::nullopt);
    void removeBookmark(const QUuid& id);
    // Moves the bookmark's folder to the trash, then removes the bookmark.
    void removeBookmarkAndTrashFolder(const QUuid& id);
    void renameBookmark(const QUuid& id, const QString& displayName);
    void moveBookmark(const QUuid& id, std::optional<QUuid> groupID);
    // Numbers the listed bookmarks in this order; the others follow.
    void reorderBookmarks(const QList<QUuid>& order);
    // Rewrites the order as the key sorts the list.
    void sortBookmarks(BookmarkSortKey key);

    BookmarkGroupData createGroup(const QString& name);
    // Its bookmarks become ungrouped.
    void deleteGroup(const QUuid& id);
    void renameGroup(const QUuid& id, const QString& name);
    void setGroupExpanded(const QUuid& id, bool isExpanded);
    void reorderGroups(const QList<QUuid>& order);
    void sortGroupsByName();

    void clearAll();
    // Appends the records not yet in the list (by id, and bookmarks by folder).
    void importBookmarks(const QList<BookmarkGroupData>& groups, const QList<RepositoryBookmarkData>& bookmarks,
                         bool clearFirst);

    // Runs git init in the folder (made as needed), bookmarks and opens it.
    QCoro::Task<std::unique_ptr<GitRepository>> initRepository(QString folder);
    // Runs git clone --progress in the destination's parent folder; on success
    // bookmarks the new folder under its last path component. Cancelling
    // the token ends git.
    QCoro::Task<void> clone(QString url, QString destination, CloneProgressHandler progress,
                            CancellationToken cancellation = {});
    // git svn clone --stdlayout: trunk, branches and tags become git's own.
    QCoro::Task<void> svnClone(QString url, QString destination);

    // Whether the bookmark's folder is still there; one that is gone stays in
    // the list and offers "Remove from List" instead of opening.
    static bool folderExists(const RepositoryBookmarkData& bookmark);
    // The bookmarks whose name or folder contains `text`, case aside.
    static QList<RepositoryBookmarkData> filtered(const QList<RepositoryBookmarkData>& bookmarks,
                                                  const QString& text);
    // The question asked before a bookmark's folder goes to the trash.
    static QString removalQuestion(const QString& displayName);
    static QString standardizedPath(const QString& path);

Q_SIGNALS:
    void bookmarkGroupsChanged();
    void bookmarksChanged();

private:
    void load();
    void save();
    void setLists(QList<BookmarkGroupData> groups, QList<RepositoryBookmarkData> bookmarks);
    QDateTime now() const;
    qsizetype bookmarkIndex(const QUuid& id) const;
    qsizetype groupIndex(const QUuid& id) const;
    void stampOpened(const QString& path);
    template <typename Record>
    static qint64 nextSortOrder(const QList<Record>& records);

    std::shared_ptr<GitRunner> m_runner;
    PlistStore m_store;
    Clock m_clock;
    QList<BookmarkGroupData> m_bookmarkGroups;
    QList<RepositoryBookmarkData> m_bookmarks;
};

}  // namespace pallix
