// The Repositories tab against real folders and a bookmarks file in a
// temporary data folder.
#include "UI/WindowFixture.h"

#include "Core/WaitFor.h"
#include "Repositories/CloneQueue.h"
#include "Repositories/RepositoryManager.h"
#include "UI/Banner.h"
#include "UI/CloneDialog.h"
#include "UI/CloneJobRow.h"
#include "UI/RepositoriesScreen.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"

#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace pallix::test {

namespace {

// Points XDG_DATA_HOME at a temporary folder before the window exists, builds a 1100×720 window
// with no settings object and shows the Repositories tab; the destructor destroys the window
// before putting the variable back.
class RepositoriesScreenTest : public WindowFixture {
protected:
    // The previous value is saved in the initializer, before the constructor body overwrites it.
    RepositoriesScreenTest() : m_previousDataHome(qgetenv("XDG_DATA_HOME"))
    {
        // This must come before the window is created; the first test expects the bookmarks file
        // under dataHome as Pallix/bookmarks.plist.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        window = std::make_unique<ui::MainWindow>(repo.runner(), &defaults, nullptr);
        window->resize(1100, 720);
        window->show();
        window->showRepositoriesTab();
    }

    ~RepositoriesScreenTest() override
    {
        // The window is destroyed first, while XDG_DATA_HOME still points at the temporary folder.
        window.reset();
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    }

    ui::RepositoriesScreen& screen() const { return *window->repositoriesScreen(); }
    RepositoryManager& manager() const { return window->repositoryManager(); }

    // A folder named `name` in the scratch folder.
    QString makeFolder(const QString& name) const
    {
        QDir(scratch.path()).mkpath(name);
        return QDir(scratch.path()).filePath(name);
    }

    // value() throws std::bad_optional_access when no bookmark has that path, so callers use it
    // only after adding the folder.
    QUuid bookmarkID(const QString& path) const { return manager().bookmarkForPath(path).value().id; }

    // qWaitFor keeps processing events while polling, and returns false after 60 seconds without
    // success.
    static bool waitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 60'000);
    }

    template <typename Widget>
    Widget* findShown(const QString& objectName) const
    {
        for (Widget* widget : window->findChildren<Widget*>(objectName)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // dataHome receives the bookmarks file and scratch the folders under test; both are deleted
    // with the fixture.
    QTemporaryDir dataHome;
    QTemporaryDir scratch;

private:
    QByteArray m_previousDataHome;
};

TEST_F(RepositoriesScreenTest, AddedFoldersFilterAndSortByNameInNaturalOrder)
{
    // Before any sort is chosen the names appear in the order they were added.
    for (const QString& name : {QStringLiteral("repo10"), QStringLiteral("Other"), QStringLiteral("repo2")})
        screen().addFolder(makeFolder(name));
    EXPECT_EQ(screen().shownNames(), (QStringList{QStringLiteral("repo10"), QStringLiteral("Other"),
                                                  QStringLiteral("repo2")}));

    QComboBox* sort = screen().sortChoice();
    // findData returns the index of the entry whose data is the enum value as an int, or -1 when
    // there is none.
    const int byName = sort->findData(int(BookmarkSortKey::name));
    ASSERT_GE(byName, 0);
    sort->setCurrentIndex(byName);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted here by hand.
    Q_EMIT sort->activated(byName);
    // Natural order compares digit runs as numbers: repo2 comes before repo10 because 2 < 10,
    // while plain text order would put "repo10" first.
    EXPECT_EQ(screen().shownNames(), (QStringList{QStringLiteral("Other"), QStringLiteral("repo2"),
                                                  QStringLiteral("repo10")}));

    // "REPO" keeps repo2 and repo10 despite the case difference, and drops Other.
    QTest::keyClicks(screen().filterField(), QStringLiteral("REPO"));
    EXPECT_EQ(screen().shownNames(), (QStringList{QStringLiteral("repo2"), QStringLiteral("repo10")}));
    // setText replaces the typed "REPO" instead of appending to it.
    screen().filterField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(screen().shownNames().isEmpty());
    EXPECT_TRUE(screen().emptyLabel()->isVisible());
    EXPECT_EQ(screen().emptyLabel()->text(), QStringLiteral("No repositories match."));

    // The list lives in the file pallix-cli reads, in the sorted order.
    const RepositoryManager reread(repo.runner(), PlistStore());
    QStringList stored;
    for (const RepositoryBookmarkData& bookmark : reread.bookmarks())
        stored.append(bookmark.displayName);
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Other"), QStringLiteral("repo2"), QStringLiteral("repo10")}));
    EXPECT_TRUE(QFileInfo::exists(QDir(dataHome.path()).filePath(QStringLiteral("Pallix/bookmarks.plist"))));
}

// Triggers the entry of the row's menu, or of a submenu, whose text is `path`.
bool chooseFromMenu(ui::RepositoriesScreen& screen, QTreeWidgetItem* item, const QStringList& path)
{
    QMenu menu;
    // The menu is filled by the screen and never shown, so no popup blocks the test.
    screen.fillMenu(menu, item);
    QList<QAction*> actions = menu.actions();
    for (qsizetype depth = 0; depth < path.size(); ++depth) {
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](QAction* action) { return action->text() == path[depth]; });
        if (found == actions.end())
            return false;
        if (depth + 1 == path.size()) {
            (*found)->trigger();
            return true;
        }
        if (!(*found)->menu())
            return false;
        actions = (*found)->menu()->actions();
    }
    // Reached only when `path` is empty, since every loop pass returns or descends.
    return false;
}

TEST_F(RepositoriesScreenTest, RenameAndMoveIntoANewGroupFromTheMenu)
{
    const QString folder = makeFolder(QStringLiteral("project"));
    screen().addFolder(folder);
    ASSERT_TRUE(chooseFromMenu(screen(), screen().tree()->topLevelItem(0), {QStringLiteral("Rename…")}));
    auto* dialog = findShown<QInputDialog>(QStringLiteral("bookmarkNameDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setTextValue(QStringLiteral("Project X"));
    // Accepting the dialog directly stands in for pressing OK.
    dialog->accept();
    EXPECT_EQ(manager().bookmark(bookmarkID(folder))->displayName, QStringLiteral("Project X"));
    // Renaming changes only the displayed name; the folder on disk is still "project".
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("project"));

    ASSERT_TRUE(chooseFromMenu(screen(), screen().tree()->topLevelItem(0),
                               {QStringLiteral("Move to Group"), QStringLiteral("New Group…")}));
    dialog = findShown<QInputDialog>(QStringLiteral("bookmarkNameDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->setTextValue(QStringLiteral("Clients"));
    dialog->accept();

    ASSERT_EQ(manager().bookmarkGroups().size(), 1);
    // Exactly one group exists and the bookmark's groupID must be its id.
    EXPECT_EQ(manager().bookmark(bookmarkID(folder))->groupID, manager().bookmarkGroups().first().id);
    QTreeWidgetItem* group = screen().tree()->topLevelItem(0);
    // A group row shows its name, two spaces and its bookmark count in parentheses.
    EXPECT_EQ(group->text(0), QStringLiteral("Clients  (1)"));
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("Project X"));

    // Folding the group is kept in the file.
    group->setExpanded(false);
    // The folded state is polled until the manager's group reports isExpanded false.
    EXPECT_TRUE(waitFor([this] { return !manager().bookmarkGroups().first().isExpanded; }));
    EXPECT_FALSE(screen().tree()->topLevelItem(0)->isExpanded());
}

// One removal choice: the label of the button to click, and whether the bookmark and the folder
// are expected to remain.
struct RemovalCase {
    const char* button;
    bool bookmarkStays;
    bool folderStays;
};

// gtest uses this PrintTo to show the button label, in quotes, wherever it prints a RemovalCase
// parameter.
void PrintTo(const RemovalCase& removal, std::ostream* stream)
{
    *stream << '"' << removal.button << '"';
}

// Combines the repositories fixture with a RemovalCase parameter.
class RemoveBookmarkTest : public RepositoriesScreenTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemoveBookmarkTest, DeleteAsksWhetherTheFolderGoesToTheTrash)
{
    const QString folder = makeFolder(QStringLiteral("project"));
    screen().addFolder(folder);
    QTreeWidget* tree = screen().tree();
    tree->setCurrentItem(tree->topLevelItem(0));
    // Delete on the current row is what brings up the removal question.
    QTest::keyClick(tree, Qt::Key_Delete);

    auto* question = findShown<QMessageBox>(QStringLiteral("removeQuestion"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("“project” is removed from Pallix. Keep its folder on disk, or move it "
                                               "to the Trash along with any uncommitted work in it?"));
    QAbstractButton* choice = nullptr;
    for (QAbstractButton* button : question->buttons()) {
        // '&' is stripped because button labels may carry Qt mnemonic markers, e.g. "&Cancel".
        if (button->text().remove(QLatin1Char('&')) == QString::fromUtf8(GetParam().button))
            choice = button;
    }
    ASSERT_NE(choice, nullptr);
    choice->click();

    // Keep Folder removes only the bookmark, Move to Trash removes both, and Cancel keeps both,
    // matching the table below.
    EXPECT_EQ(manager().bookmarkForPath(folder).has_value(), GetParam().bookmarkStays);
    EXPECT_EQ(screen().shownNames().size(), GetParam().bookmarkStays ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(folder), GetParam().folderStays);
}

INSTANTIATE_TEST_SUITE_P(Choices, RemoveBookmarkTest,
                         ::testing::Values(RemovalCase{"Keep Folder", false, true},
                                           RemovalCase{"Move to Trash", false, false},
                                           RemovalCase{"Cancel", true, true}));

TEST_F(RepositoriesScreenTest, EnterOpensTheBookmarkInATabAndStampsIt)
{
    // The repository gets a commit so there is history to open.
    repo.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("base"));
    screen().addFolder(repo.path());
    QTreeWidget* tree = screen().tree();
    tree->setCurrentItem(tree->topLevelItem(0));
    // Return on the current row opens that bookmark.
    QTest::keyClick(tree, Qt::Key_Return);

    // Opening happens asynchronously, so the test polls until exactly one repository view exists.
    ASSERT_TRUE(waitFor([this] { return window->repositoryViews().size() == 1; }));
    EXPECT_EQ(window->currentRepositoryView()->workspace().path(), QDir(repo.path()).absolutePath());
    EXPECT_TRUE(manager().bookmarks().first().lastOpenedDate.has_value());
    // Waiting for the window to settle lets work started by the open finish before the fixture
    // destroys the window.
    waitForTask(window->untilSettled());
}

TEST_F(RepositoriesScreenTest, AMissingFolderSaysSoAndOffersToRemoveTheBookmark)
{
    const QString folder = makeFolder(QStringLiteral("gone"));
    screen().addFolder(folder);
    QDir(folder).removeRecursively();

    // Opening a bookmark whose folder was deleted shows the banner instead of a tab.
    screen().openBookmark(bookmarkID(folder));
    ASSERT_TRUE(screen().banner()->isVisible());
    EXPECT_EQ(screen().banner()->text(), QStringLiteral("This folder no longer exists. It may have been moved or deleted."));
    EXPECT_TRUE(window->repositoryViews().isEmpty());

    QPushButton* remove = nullptr;
    // The banner's button is found by its label "Remove from List".
    for (QPushButton* button : screen().banner()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Remove from List"))
            remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_TRUE(manager().bookmarks().isEmpty());
    // Removing the bookmark also hides the banner.
    EXPECT_FALSE(screen().banner()->isVisible());
}

// Twenty commits of 100-fold repeated numbers give the clone real work, e.g. f12.txt holds "12"
// repeated 100 times, 200 bytes.
TEST_F(RepositoriesScreenTest, ACloneShowsItsProgressAndEndsBookmarked)
{
    TempRepo source;
    for (int index = 0; index < 20; ++index) {
        source.commitFile(QStringLiteral("f%1.txt").arg(index), QByteArray::number(index).repeated(100),
                          QStringLiteral("commit %1").arg(index));
    }
    QStringList statuses;
    // Every jobsChanged appends each row's status text, so the first entry is the first status
    // ever shown.
    QObject::connect(&window->cloneQueue(), &CloneQueue::jobsChanged, &screen(), [this, &statuses] {
        for (ui::CloneJobRow* row : screen().cloneRows())
            statuses.append(row->statusLabel()->text());
    });

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cloneButton")), Qt::LeftButton);
    auto* dialog = window->findChild<ui::CloneDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->urlField()->setText(QStringLiteral("file://") + source.path());
    dialog->locationField()->setText(scratch.path());
    // The destination is read from the dialog before cloning, to check the bookmark and HEAD
    // afterwards.
    const QString destination = dialog->destination();
    ASSERT_TRUE(dialog->cloneButton()->isEnabled());
    dialog->cloneButton()->click();

    // The row and its progress bar must exist straight after the click, before the clone finishes.
    ASSERT_EQ(screen().cloneRows().size(), 1);
    EXPECT_TRUE(screen().cloneRows().first()->progressBar()->isVisible());
    // An empty queue means the clone job has finished and been removed.
    ASSERT_TRUE(waitFor([this] { return window->cloneQueue().jobs().isEmpty(); }));
    EXPECT_EQ(statuses.first(), QStringLiteral("Connecting"));
    // Which progress stages show up depends on timing, so any one of three suffices; the full list
    // is printed on failure.
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const QString& status) {
        return status.startsWith(QStringLiteral("Downloading")) || status.startsWith(QStringLiteral("Resolving"))
               || status.startsWith(QStringLiteral("Checking out"));
    })) << statuses.join(QStringLiteral(", ")).toStdString();

    ASSERT_TRUE(manager().bookmarkForPath(destination).has_value());
    EXPECT_TRUE(screen().shownNames().contains(QFileInfo(destination).fileName()));
    EXPECT_TRUE(screen().cloneRows().isEmpty());
    // git -C runs rev-parse inside the clone; its HEAD must equal the source's HEAD.
    EXPECT_EQ(QString::fromUtf8(source.git({QStringLiteral("-C"), destination, QStringLiteral("rev-parse"),
                                            QStringLiteral("HEAD")}))
                  .trimmed(),
              source.head());
}

TEST_F(RepositoriesScreenTest, ACloneIntoAnExistingFolderIsRefusedInTheDialog)
{
    makeFolder(QStringLiteral("taken"));
    screen().showCloneDialog();
    auto* dialog = window->findChild<ui::CloneDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The URL's last part is taken.git and a folder named "taken" already sits in scratch, so the
    // dialog is expected to refuse.
    dialog->urlField()->setText(QStringLiteral("https://example.com/team/taken.git"));
    dialog->locationField()->setText(scratch.path());
    EXPECT_FALSE(dialog->cloneButton()->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("cloneMessage"))
                    ->text()
                    .endsWith(QStringLiteral(" already exists. Pick another name or location.")));
    // Rejecting closes the dialog without starting a clone.
    dialog->reject();
}

TEST_F(RepositoriesScreenTest, Screenshot)
{
    // Two groups, five grouped folders and two ungrouped ones fill the list for the picture.
    const BookmarkGroupData work = manager().createGroup(QStringLiteral("Work"));
    const BookmarkGroupData personal = manager().createGroup(QStringLiteral("Personal"));
    const QList<std::pair<QString, std::optional<QUuid>>> folders = {
        {QStringLiteral("pallix"), work.id},        {QStringLiteral("billing-service"), work.id},
        {QStringLiteral("design-system"), work.id}, {QStringLiteral("dotfiles"), personal.id},
        {QStringLiteral("advent-2026"), personal.id}, {QStringLiteral("scratch"), std::nullopt},
        {QStringLiteral("moved-away"), std::nullopt},
    };
    for (const auto& [name, group] : folders)
        manager().addBookmark(makeFolder(name), name, group);
    // The folder is deleted after bookmarking, so opening it shows the missing-folder banner in
    // the screenshot.
    QDir(QDir(scratch.path()).filePath(QStringLiteral("moved-away"))).removeRecursively();
    screen().openBookmark(manager().bookmarkForPath(QDir(scratch.path()).filePath(QStringLiteral("moved-away")))->id);
    // A clone from a path that does not exist fails; the wait ends once the job exists but has
    // stopped running.
    const QUuid failed = window->cloneQueue().enqueue(QStringLiteral("file:///nowhere/missing.git"),
                                                      QDir(scratch.path()).filePath(QStringLiteral("missing")));
    ASSERT_TRUE(waitFor([this, failed] {
        const std::optional<CloneQueue::Job> job = window->cloneQueue().job(failed);
        return job && !job->isRunning();
    }));
    // The first child of the first top-level row is selected so the screenshot shows a selected
    // bookmark.
    screen().tree()->setCurrentItem(screen().tree()->topLevelItem(0)->child(0));
    saveScreenshots(QStringLiteral("repositories"));
}

}  // namespace

}  // namespace pallix::test
