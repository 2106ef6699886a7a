/*
 * Lists the user's repository bookmarks from the manager in a three-column tree, with bold group
 * rows holding their members and ungrouped bookmarks after the groups. The tree is rebuilt from
 * scratch by showBookmarks whenever the manager reports bookmark or group changes, the filter text
 * changes, the tab is shown or the palette changes. Header buttons, keys and context menus hand
 * every command to the manager. Opening runs as a detached coroutine that emits openRequested only
 * on success and otherwise puts the error in the shared banner. Clone jobs are mirrored as one row
 * per job id, kept in step with the queue by showCloneJobs.
 */
#include "UI/RepositoriesScreen.h"

#include "Core/Error.h"
#include "Repositories/CloneQueue.h"
#include "Repositories/RepositoryManager.h"
#include "UI/Banner.h"
#include "UI/CloneDialog.h"
#include "UI/CloneJobRow.h"
#include "UI/Detached.h"
#include "UI/ThemeIcon.h"

#include <QComboBox>

#include <algorithm>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// openBookmark shows this with the bookmark's id, so the banner's "Remove from List" button acts
// on that bookmark.
const QString missingFolderText =
    QStringLiteral("This folder no longer exists. It may have been moved or deleted.");

// Auto-default is turned off so the button never becomes the default one that Return presses while
// it has focus.
QPushButton* headerButton(const QIcon& icon, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(icon, text, parent);
    button->setAutoDefault(false);
    return button;
}

// A bookmark never opened has no date; otherwise the stored time is converted to local time and
// written in the user's locale short format.
QString lastOpenedText(const RepositoryBookmarkData& bookmark)
{
    if (!bookmark.lastOpenedDate)
        return QStringLiteral("Never opened");
    return QLocale().toString(bookmark.lastOpenedDate->toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

// Order matters: makeHeader creates m_filter and m_sort, and showBookmarks at the end reads both
// the filter and the tree.
RepositoriesScreen::RepositoriesScreen(RepositoryManager& manager, CloneQueue& queue, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_queue(queue)
{
    m_banner = new Banner(Banner::Kind::error, this);
    m_banner->setObjectName(QStringLiteral("repositoriesBanner"));
    m_banner->setDismissable(true);
    m_banner->hide();
    // The banner's "Remove from List" button removes the bookmark remembered by showMessage, if
    // any, then hides the banner and forgets that id.
    connect(m_banner->addButton(QStringLiteral("Remove from List")), &QPushButton::clicked, this, [this] {
        if (m_missingBookmark)
            m_manager.removeBookmark(*m_missingBookmark);
        showMessage(QString(), std::nullopt);
    });
    connect(m_banner, &Banner::dismissed, this, [this] { showMessage(QString(), std::nullopt); });

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("bookmarkTree"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Folder"), QStringLiteral("Last Opened")});
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setIconSize(QSize(18, 18));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setAccessibleName(QStringLiteral("Repositories"));
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_tree->setColumnWidth(0, 280);
    // The filter lets Return and Delete on the tree be handled by eventFilter.
    m_tree->installEventFilter(this);
    // openCurrent ignores group rows, so activating a group only folds it.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this] { openCurrent(); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &RepositoriesScreen::showContextMenu);
    // Only group rows carry a group id; bookmark rows give a null id and are skipped. While a
    // filter is typed, showBookmarks expands every shown group, so those states are not saved over
    // the user's own.
    const auto rememberExpansion = [this](QTreeWidgetItem* item, bool expanded) {
        const QUuid group = item->data(0, groupIdRole).toUuid();
        if (group.isNull() || !m_filter->text().isEmpty())
            return;
        // Saving rebuilds the tree: not while the view is still folding the row.
        QMetaObject::invokeMethod(
            this, [this, group, expanded] { m_manager.setGroupExpanded(group, expanded); }, Qt::QueuedConnection);
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this, [rememberExpansion](QTreeWidgetItem* item) {
        rememberExpansion(item, true);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [rememberExpansion](QTreeWidgetItem* item) {
        rememberExpansion(item, false);
    });

    // m_empty stands in for the tree when it has no rows; showBookmarks shows exactly one of the
    // two.
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false);
    m_empty->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(10);
    layout->addWidget(makeHeader());
    layout->addWidget(m_banner);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_empty, 1);
    layout->addWidget(makeCloneSection());

    // Either change rebuilds the whole tree; there is no partial update.
    connect(&m_manager, &RepositoryManager::bookmarksChanged, this, &RepositoriesScreen::showBookmarks);
    connect(&m_manager, &RepositoryManager::bookmarkGroupsChanged, this, &RepositoriesScreen::showBookmarks);
    connect(&m_queue, &CloneQueue::jobsChanged, this, &RepositoriesScreen::showCloneJobs);
    showBookmarks();
    showCloneJobs();
}

// Builds the title row with the three commands and the tool row with the filter and sort choice,
// and sets m_filter and m_sort for later use.
QWidget* RepositoriesScreen::makeHeader()
{
    auto* header = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("Repositories"), header);
    QFont large = title->font();
    // The title is 1.6 times the default size, so a 10-point font becomes 16 points.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    title->setFont(large);

    QPushButton* add = headerButton(ThemeIcon::get(QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon),
                                    QStringLiteral("Add Local Repository…"), header);
    QPushButton* clone = headerButton(ThemeIcon::get(QStringLiteral("folder-download"), QStringLiteral("⤓")),
                                      QStringLiteral("Clone Repository…"), header);
    QPushButton* create = headerButton(ThemeIcon::get(QStringLiteral("folder-new"), QStyle::SP_FileDialogNewFolder),
                                       QStringLiteral("New Repository…"), header);
    clone->setObjectName(QStringLiteral("cloneButton"));
    connect(add, &QPushButton::clicked, this, &RepositoriesScreen::chooseFolderToAdd);
    connect(clone, &QPushButton::clicked, this, &RepositoriesScreen::showCloneDialog);
    connect(create, &QPushButton::clicked, this, &RepositoriesScreen::chooseFolderToCreate);

    m_filter = new QLineEdit(header);
    m_filter->setPlaceholderText(QStringLiteral("Filter Repositories"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMinimumWidth(240);
    // Each keystroke refilters by rebuilding the tree.
    connect(m_filter, &QLineEdit::textChanged, this, &RepositoriesScreen::showBookmarks);

    m_sort = new QComboBox(header);
    m_sort->setToolTip(QStringLiteral("Sort Repositories By"));
    // Each entry stores its sort key as an int, which the activated handler turns back into a
    // BookmarkSortKey.
    for (const BookmarkSortKey key : {BookmarkSortKey::name, BookmarkSortKey::lastOpened, BookmarkSortKey::dateAdded})
        m_sort->addItem(QStringLiteral("Sort by %1").arg(bookmarkSortKeyTitle(key)), QVariant::fromValue(int(key)));
    // The list keeps the order the user last chose; picking a key sorts once.
    m_sort->setCurrentIndex(-1);
    // The placeholder is visible because no entry is current.
    m_sort->setPlaceholderText(QStringLiteral("Sort Repositories By…"));
    // activated fires even when the user picks the entry already shown, so choosing the same key
    // again sorts again.
    connect(m_sort, &QComboBox::activated, this,
            [this](int index) { sortBy(BookmarkSortKey(m_sort->itemData(index).toInt())); });

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(add);
    top->addWidget(clone);
    top->addWidget(create);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_filter, 1);
    tools->addWidget(m_sort);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addLayout(tools);
    return header;
}

// m_cloneRows is the layout that showCloneJobs adds job rows to, under the bold summary line.
QWidget* RepositoriesScreen::makeCloneSection()
{
    m_cloneSection = new QWidget(this);
    m_cloneSummary = new QLabel(m_cloneSection);
    QFont bold = m_cloneSummary->font();
    bold.setBold(true);
    m_cloneSummary->setFont(bold);
    m_cloneRows = new QVBoxLayout;
    m_cloneRows->setSpacing(6);
    auto* layout = new QVBoxLayout(m_cloneSection);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(m_cloneSummary);
    layout->addLayout(m_cloneRows);
    return m_cloneSection;
}

// Delete is consumed even on a group row or with nothing selected; other keys and objects go to
// the base class.
bool RepositoriesScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Enter opens the bookmark, as a double-click does; Delete asks to remove it.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (QTreeWidgetItem* item = m_tree->currentItem(); item && !item->data(0, bookmarkIdRole).isNull())
                removeBookmark(item->data(0, bookmarkIdRole).toUuid());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RepositoriesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Folders come and go while the tab is hidden.
    showBookmarks();
}

// The m_tree check skips palette changes that arrive before the constructor has built the tree.
void RepositoriesScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Missing folders are greyed with the palette's colour.
    if (event->type() == QEvent::PaletteChange && m_tree)
        showBookmarks();
}

// Whether the folder exists is checked each time the row is built. A missing folder gets a warning
// icon, "Folder missing" instead of the date, and the disabled text colour in all three columns.
// The column shows the abbreviated path, while the tooltip has the full native one.
QTreeWidgetItem* RepositoriesScreen::bookmarkItem(const RepositoryBookmarkData& bookmark) const
{
    const bool present = RepositoryManager::folderExists(bookmark);
    auto* item = new QTreeWidgetItem({bookmark.displayName, CloneQueue::abbreviatedPath(bookmark.path),
                                      present ? lastOpenedText(bookmark) : QStringLiteral("Folder missing")});
    item->setIcon(0, present ? ThemeIcon::get(QStringLiteral("folder-git"), QStyle::SP_DirIcon)
                             : ThemeIcon::get(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning));
    // Handlers tell bookmark rows from group rows by whether this role is set.
    item->setData(0, bookmarkIdRole, bookmark.id);
    item->setToolTip(1, QDir::toNativeSeparators(bookmark.path));
    if (!present) {
        for (int column = 0; column < 3; ++column)
            item->setForeground(column, palette().color(QPalette::Disabled, QPalette::Text));
    }
    return item;
}

// Rebuilds the tree: it remembers the current bookmark's id, clears the tree, builds every group
// row, sorts the filtered bookmarks into groups or the ungrouped list, then adds the groups
// followed by the ungrouped bookmarks and restores the selection.
void RepositoriesScreen::showBookmarks()
{
    const QString filter = m_filter->text().trimmed();
    const QList<RepositoryBookmarkData> shown = RepositoryManager::filtered(m_manager.bookmarks(), filter);
    // A selected group row gives a null id, so no selection is restored for it.
    const QUuid current = m_tree->currentItem() ? m_tree->currentItem()->data(0, bookmarkIdRole).toUuid() : QUuid();
    // Blocking signals keeps clear() and setExpanded below from firing itemExpanded or
    // itemCollapsed, which would save rebuilt states as if the user had folded them.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    QHash<QUuid, QTreeWidgetItem*> groups;
    // Every group gets a row first, even one with no bookmarks, so that members can find their
    // parent by id.
    for (const BookmarkGroupData& group : m_manager.bookmarkGroups()) {
        auto* item = new QTreeWidgetItem({group.name});
        item->setData(0, groupIdRole, group.id);
        item->setIcon(0, ThemeIcon::get(QStringLiteral("folder"), QStyle::SP_DirClosedIcon));
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setFirstColumnSpanned(true);
        groups.insert(group.id, item);
    }
    QList<QTreeWidgetItem*> ungrouped;
    for (const RepositoryBookmarkData& bookmark : shown) {
        QTreeWidgetItem* item = bookmarkItem(bookmark);
        // A bookmark whose group id is not among the groups gets nullptr from the hash and is
        // listed as ungrouped.
        QTreeWidgetItem* group = bookmark.groupID ? groups.value(*bookmark.groupID) : nullptr;
        if (group)
            group->addChild(item);
        else
            ungrouped.append(item);
    }
    // Groups go in the manager's order. Each one's title gets the count of rows it shows, so
    // "Work" with three matching bookmarks reads "Work  (3)". Without a filter, empty groups stay
    // visible.
    for (const BookmarkGroupData& group : m_manager.bookmarkGroups()) {
        QTreeWidgetItem* item = groups.value(group.id);
        // While filtering, a group without a match says nothing.
        if (!filter.isEmpty() && item->childCount() == 0) {
            delete item;
            continue;
        }
        item->setText(0, QStringLiteral("%1  (%2)").arg(group.name).arg(item->childCount()));
        m_tree->addTopLevelItem(item);
        // Spanning is kept by the view, so it is set again now that the item belongs to the tree.
        item->setFirstColumnSpanned(true);
        // While filtering, every group left is expanded so its matches can be seen.
        item->setExpanded(group.isExpanded || !filter.isEmpty());
    }
    m_tree->addTopLevelItems(ungrouped);
    // The walk includes children of groups; a null remembered id matches nothing.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, bookmarkIdRole).toUuid() == current && !current.isNull())
            m_tree->setCurrentItem(*it);
    }

    // The tree is empty when the manager has no bookmarks and no groups, or when a filter matches
    // nothing. The text says which case applies, depending on whether any bookmarks exist at all.
    const bool none = m_tree->topLevelItemCount() == 0;
    m_empty->setText(m_manager.bookmarks().isEmpty()
                         ? QStringLiteral("No repositories yet.\nAdd a folder that holds a Git repository, clone "
                                          "one, or create a new one.")
                         : QStringLiteral("No repositories match."));
    m_tree->setVisible(!none);
    m_empty->setVisible(none);
}

// Walks the tree in display order, including members of collapsed groups, and skips group rows.
QStringList RepositoriesScreen::shownNames() const
{
    QStringList names;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (!(*it)->data(0, bookmarkIdRole).isNull())
            names.append((*it)->text(0));
    }
    return names;
}

// Rows come back in the queue's job order rather than the hash's order; jobs without a row are
// left out.
QList<CloneJobRow*> RepositoriesScreen::cloneRows() const
{
    QList<CloneJobRow*> rows;
    for (const CloneQueue::Job& job : m_queue.jobs()) {
        if (CloneJobRow* row = m_rows.value(job.id))
            rows.append(row);
    }
    return rows;
}

// Reconciles the rows with the queue. Indexing m_rows inserts a null entry for a new job, which is
// then filled with a new row. Every listed job's row gets its latest state, and rows whose job has
// left the queue are deleted and erased.
void RepositoriesScreen::showCloneJobs()
{
    QSet<QUuid> listed;
    for (const CloneQueue::Job& job : m_queue.jobs()) {
        listed.insert(job.id);
        CloneJobRow*& row = m_rows[job.id];
        if (!row) {
            row = new CloneJobRow(m_queue, job.id, m_cloneSection);
            m_cloneRows->addWidget(row);
        }
        row->setJob(job);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_rows.erase(it);
    }
    const auto running = std::count_if(m_queue.jobs().begin(), m_queue.jobs().end(),
                                       [](const CloneQueue::Job& job) { return job.isRunning(); });
    // With two running jobs the summary comes from CloneQueue::summary(2); with none running the
    // heading is just "Clones".
    m_cloneSummary->setText(running > 0 ? CloneQueue::summary(running) : QStringLiteral("Clones"));
    // The whole section is hidden while the queue is empty.
    m_cloneSection->setVisible(!m_queue.jobs().isEmpty());
}

// Empty text hides the banner. Passing a bookmark id shows the removal button, and storing that id
// tells the button what to remove.
void RepositoriesScreen::showMessage(const QString& text, std::optional<QUuid> missingBookmark)
{
    m_missingBookmark = missingBookmark;
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
    // The button only makes sense for a bookmark whose folder is gone.
    if (auto* button = m_banner->findChild<QPushButton*>())
        button->setVisible(missingBookmark.has_value());
}

void RepositoriesScreen::sortBy(BookmarkSortKey key)
{
    m_manager.sortBookmarks(key);
}

// A relative path is resolved against the process's working directory. The bookmark is named after
// the last path component, so "src/app" becomes an absolute path named "app".
void RepositoriesScreen::addFolder(const QString& path)
{
    const QString folder = QDir(path).absolutePath();
    m_manager.addBookmark(folder, QDir(folder).dirName());
}

// Does nothing with no current row or with a group row.
void RepositoriesScreen::openCurrent()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (item && !item->data(0, bookmarkIdRole).isNull())
        openBookmark(item->data(0, bookmarkIdRole).toUuid());
}

// An unknown id does nothing. For a missing folder, the tree is redrawn so the row shows it, and
// the banner offers to remove the bookmark. Otherwise the banner is cleared and the open runs
// detached.
void RepositoriesScreen::openBookmark(const QUuid& id)
{
    const std::optional<RepositoryBookmarkData> bookmark = m_manager.bookmark(id);
    if (!bookmark)
        return;
    if (!RepositoryManager::folderExists(*bookmark)) {
        // The row was drawn while the folder was there.
        showBookmarks();
        showMessage(missingFolderText, id);
        return;
    }
    showMessage(QString(), std::nullopt);
    detach(open(bookmark->path));
}

// The same path is handed on, so openRequested receives it exactly as stored in the bookmark.
QCoro::Task<void> RepositoriesScreen::open(QString path)
{
    // The manager stamps the bookmark as opened; the window then opens its own.
    return openWhenDone(m_manager.openRepository(path), path);
}

// The QPointer checks whether the screen was destroyed during the await. Only Error exceptions are
// caught, and their description goes to the banner without a bookmark id. openRequested fires only
// after a successful open.
QCoro::Task<void> RepositoriesScreen::openWhenDone(QCoro::Task<std::unique_ptr<GitRepository>> opening,
                                                  QString path)
{
    const QPointer<RepositoriesScreen> self(this);
    std::optional<QString> failure;
    try {
        co_await std::move(opening);
    } catch (const Error& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (failure) {
        showMessage(*failure, std::nullopt);
        co_return;
    }
    Q_EMIT openRequested(path);
}

// An unknown id does nothing. The question box is opened without blocking and deletes itself on
// close. Only the two added buttons act; Cancel or closing the box removes nothing. "Keep Folder"
// is the default button, so Return never trashes the folder.
void RepositoriesScreen::removeBookmark(const QUuid& id)
{
    const std::optional<RepositoryBookmarkData> bookmark = m_manager.bookmark(id);
    if (!bookmark)
        return;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Remove Repository"),
                                RepositoryManager::removalQuestion(bookmark->displayName), QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("removeQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Folder"), QMessageBox::AcceptRole);
    QPushButton* trash = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    box->setDefaultButton(keep);
    // The button pointers are compared only, never dereferenced, so it does not matter that the
    // box owns them.
    connect(box, &QMessageBox::buttonClicked, this, [this, id, keep, trash](QAbstractButton* button) {
        if (button == keep)
            m_manager.removeBookmark(id);
        else if (button == trash)
            m_manager.removeBookmarkAndTrashFolder(id);
    });
    box->open();
}

// A click on empty space shows no menu; the position is in viewport coordinates, so it is mapped
// from the viewport to global.
void RepositoriesScreen::showContextMenu(const QPoint& position)
{
    QTreeWidgetItem* item = m_tree->itemAt(position);
    if (!item)
        return;
    QMenu menu(this);
    fillMenu(menu, item);
    menu.exec(m_tree->viewport()->mapToGlobal(position));
}

// Any row without a bookmark id is treated as a group.
void RepositoriesScreen::fillMenu(QMenu& menu, QTreeWidgetItem* item)
{
    if (!item->data(0, bookmarkIdRole).isNull())
        fillBookmarkMenu(menu, item->data(0, bookmarkIdRole).toUuid());
    else
        fillGroupMenu(menu, item->data(0, groupIdRole).toUuid());
}

// An id no longer known leaves the menu empty.
void RepositoriesScreen::fillBookmarkMenu(QMenu& menu, const QUuid& id)
{
    const std::optional<RepositoryBookmarkData> bookmark = m_manager.bookmark(id);
    if (!bookmark)
        return;
    // Actions capture the bookmark id rather than the row, because every rebuild deletes the
    // tree's items.
    menu.addAction(QStringLiteral("Open"), this, [this, id] { openBookmark(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Rename…"), this, [this, id, name = bookmark->displayName] {
        askText(QStringLiteral("Rename Repository"), QStringLiteral("Name shown in the list:"), name,
                [this, id](const QString& text) { m_manager.renameBookmark(id, text); });
    });
    QMenu* move = menu.addMenu(QStringLiteral("Move to Group"));
    for (const BookmarkGroupData& group : m_manager.bookmarkGroups()) {
        QAction* action = move->addAction(group.name, this, [this, id, group = group.id] {
            m_manager.moveBookmark(id, group);
        });
        action->setCheckable(true);
        // groupID is optional; an ungrouped bookmark compares unequal to every group, so no entry
        // is checked.
        action->setChecked(bookmark->groupID == group.id);
    }
    // "No Group" appears only for a bookmark that is in a group.
    if (bookmark->groupID)
        move->addAction(QStringLiteral("No Group"), this, [this, id] { m_manager.moveBookmark(id, std::nullopt); });
    move->addSeparator();
    move->addAction(QStringLiteral("New Group…"), this, [this, id] {
        askText(QStringLiteral("New Group"), QStringLiteral("Group name:"), QString(), [this, id](const QString& text) {
            // The group is created first, and its new id is used for the move.
            m_manager.moveBookmark(id, m_manager.createGroup(text).id);
        });
    });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Remove…"), this, [this, id] { removeBookmark(id); });
}

// Looks the group up by id; an unknown or null id adds nothing to the menu.
void RepositoriesScreen::fillGroupMenu(QMenu& menu, const QUuid& id)
{
    const auto found = std::find_if(m_manager.bookmarkGroups().begin(), m_manager.bookmarkGroups().end(),
                                    [&id](const BookmarkGroupData& group) { return group.id == id; });
    if (found == m_manager.bookmarkGroups().end())
        return;
    menu.addAction(QStringLiteral("Rename Group…"), this, [this, id, name = found->name] {
        askText(QStringLiteral("Rename Group"), QStringLiteral("Group name:"), name,
                [this, id](const QString& text) { m_manager.renameGroup(id, text); });
    });
    menu.addAction(QStringLiteral("Sort Groups by Name"), this, [this] { m_manager.sortGroupsByName(); });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Group"), this, [this, id] { m_manager.deleteGroup(id); });
    remove->setToolTip(QStringLiteral("Its repositories move to the ungrouped list. Nothing is deleted from disk."));
}

// Opens without blocking and deletes itself on close. textValueSelected fires only on OK. Blank or
// whitespace-only input is ignored, and the rest is trimmed before done runs, so "  Work " arrives
// as "Work".
void RepositoriesScreen::askText(const QString& title, const QString& label, const QString& text,
                                 std::function<void(const QString&)> done)
{
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("bookmarkNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    connect(dialog, &QInputDialog::textValueSelected, this, [done = std::move(done)](const QString& value) {
        if (!value.trimmed().isEmpty())
            done(value.trimmed());
    });
    dialog->open();
}

// An empty result means the user cancelled the dialog.
void RepositoriesScreen::chooseFolderToAdd()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Local Repository"));
    if (!folder.isEmpty())
        addFolder(folder);
}

void RepositoriesScreen::chooseFolderToCreate()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("New Repository"));
    if (!folder.isEmpty())
        detach(createRepository(folder));
}

// The window is asked to open the standardized form of the folder rather than the text the dialog
// returned.
QCoro::Task<void> RepositoriesScreen::createRepository(QString folder)
{
    return openWhenDone(m_manager.initRepository(folder), RepositoryManager::standardizedPath(folder));
}

// The dialog is non-modal and deletes itself on close; the jobs it queues appear through
// jobsChanged.
void RepositoriesScreen::showCloneDialog()
{
    auto* dialog = new CloneDialog(m_queue, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace pallix::ui
