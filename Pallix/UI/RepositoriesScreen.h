#pragma once

#include "Repositories/BookmarkSortKey.h"
#include "Repositories/RepositoryBookmarkData.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace pallix {
class CloneQueue;
class GitRepository;
class RepositoryManager;
}

namespace pallix::ui {

class Banner;
class CloneJobRow;

// The Repositories tab: the user's bookmarks in their groups, filtered and
// sorted, the commands that add, clone, create, rename, regroup and remove
// them, and the clone queue's rows. Opening a bookmark asks the window for
// a tab through `openRequested`.
class RepositoriesScreen : public QWidget {
    Q_OBJECT

public:
    // Roles of a bookmark row's first column.
    static constexpr int bookmarkIdRole = Qt::UserRole + 1;
    static constexpr int groupIdRole = Qt::UserRole + 2;

    RepositoriesScreen(RepositoryManager& manager, CloneQueue& queue, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* filterField() const { return m_filter; }
    QComboBox* sortChoice() const { return m_sort; }
    Banner* banner() const { return m_banner; }
    QLabel* emptyLabel() const { return m_empty; }
    QList<CloneJobRow*> cloneRows() const;
    // The bookmark names as the tree lists them, groups' members included.
    QStringList shownNames() const;

    // Bookmarks the folder under its own name.
    void addFolder(const QString& path);
    // Opens the bookmark in a tab, or says its folder is gone.
    void openBookmark(const QUuid& id);
    // Asks whether the folder stays or goes to the trash with the bookmark.
    void removeBookmark(const QUuid& id);
    void showCloneDialog();
    // Fills the menu a right-click on the row shows.
    void fillMenu(QMenu& menu, QTreeWidgetItem* item);
    QCoro::Task<void> createRepository(QString folder);

Q_SIGNALS:
    void openRequested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCloneSection();
    void showBookmarks();
    QTreeWidgetItem* bookmarkItem(const RepositoryBookmarkData& bookmark) const;
    void showCloneJobs();
    void showMessage(const QString& text, std::optional<QUuid> missingBookmark);
    void sortBy(BookmarkSortKey key);
    void openCurrent();
    void showContextMenu(const QPoint& position);
    void fillBookmarkMenu(QMenu& menu, const QUuid& id);
    void fillGroupMenu(QMenu& menu, const QUuid& id);
    void askText(const QString& title, const QString& label, const QString& text,
                 std::function<void(const QString&)> done);
    void chooseFolderToAdd();
    void chooseFolderToCreate();
    QCoro::Task<void> open(QString path);
    // Asks the window to open `path` once `opening` succeeded; a failure is shown here.
    QCoro::Task<void> openWhenDone(QCoro::Task<std::unique_ptr<GitRepository>> opening, QString path);

    RepositoryManager& m_manager;
    CloneQueue& m_queue;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_sort = nullptr;
    Banner* m_banner = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_cloneSection = nullptr;
    QLabel* m_cloneSummary = nullptr;
    QVBoxLayout* m_cloneRows = nullptr;
    QHash<QUuid, CloneJobRow*> m_rows;
    std::optional<QUuid> m_missingBookmark;
};

}  // namespace pallix::ui
