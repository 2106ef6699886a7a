// The repository list: one bookmark per folder, groups that never take their
// bookmarks with them, the sort orders, the filter, and opening, initialising
// and the folder that is gone.
#include "Core/WaitFor.h"
#include "Repositories/NaturalNameOrder.h"
#include "Repositories/RepositoryListError.h"
#include "Repositories/RepositoryManager.h"
#include "support/RecordingGitRunner.h"
#include "support/TempRepo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Fresh repository and data folder for each test, with a fixed clock. makeManager builds further
// managers over the same store to show what was saved.
struct ManagerFixture : ::testing::Test {
    TempRepo repo;
    QTemporaryDir data;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Initialised after data and now because members initialise in declaration order, and
    // makeManager reads both.
    std::unique_ptr<RepositoryManager> manager = makeManager();

    std::unique_ptr<RepositoryManager> makeManager()
    {
        auto made = std::make_unique<RepositoryManager>(repo.runner(), PlistStore(data.path()));
        // The lambda reads now through this, so moving now changes the dates for every later call,
        // including calls from managers made earlier.
        made->setClock([this] { return now; });
        return made;
    }

    // A folder beside the repository, made on disk.
    QString folder(const QString& name) const
    {
        // mkpath also creates folders/ and any missing parents. Calling folder twice with one name
        // returns the same existing path.
        const QString path = data.path() + QStringLiteral("/folders/") + name;
        QDir().mkpath(path);
        return path;
    }

    QStringList names(const QList<RepositoryBookmarkData>& bookmarks) const
    {
        QStringList result;
        for (const RepositoryBookmarkData& bookmark : bookmarks)
            result << bookmark.displayName;
        return result;
    }
};

TEST_F(ManagerFixture, AddingTheSameFolderTwiceLeavesOneBookmark)
{
    const RepositoryBookmarkData first = manager->addBookmark(repo.path(), QStringLiteral("repo"));
    // "/./" and the trailing slash resolve to the same folder, so the call returns the first
    // bookmark unchanged and keeps the name "repo".
    const RepositoryBookmarkData again =
        manager->addBookmark(repo.path() + QStringLiteral("/./"), QStringLiteral("other name"));
    EXPECT_EQ(again, first);
    ASSERT_EQ(manager->bookmarks().size(), 1);
    EXPECT_EQ(manager->bookmarks().first().displayName, QStringLiteral("repo"));
    EXPECT_EQ(manager->bookmarks().first().addedDate, now);
    // A new manager reads the store from disk, so this equality shows the add was written out.
    EXPECT_EQ(makeManager()->bookmarks(), manager->bookmarks()) << "saved after the change";
}

TEST_F(ManagerFixture, DeletingAGroupKeepsItsBookmarksUngrouped)
{
    const BookmarkGroupData work = manager->createGroup(QStringLiteral("Work"));
    const BookmarkGroupData play = manager->createGroup(QStringLiteral("Play"));
    manager->addBookmark(folder(QStringLiteral("a")), QStringLiteral("a"), work.id);
    manager->addBookmark(folder(QStringLiteral("b")), QStringLiteral("b"), work.id);
    manager->addBookmark(folder(QStringLiteral("c")), QStringLiteral("c"), play.id);

    // The bookmarks in Work lose their group id but keep their place in the list, while Play and
    // its bookmark stay as they were.
    manager->deleteGroup(work.id);

    const std::unique_ptr<RepositoryManager> reloaded = makeManager();
    EXPECT_EQ(reloaded->bookmarkGroups(), QList<BookmarkGroupData>{play});
    ASSERT_EQ(names(reloaded->bookmarks()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(reloaded->bookmarks()[0].groupID, std::nullopt);
    EXPECT_EQ(reloaded->bookmarks()[1].groupID, std::nullopt);
    EXPECT_EQ(reloaded->bookmarks()[2].groupID, play.id);
    EXPECT_TRUE(QDir(folder(QStringLiteral("a"))).exists()) << "nothing is deleted from disk";
}

TEST_F(ManagerFixture, RemovingABookmarkKeepsTheFolderUnlessItGoesToTheTrash)
{
    const RepositoryBookmarkData kept = manager->addBookmark(folder(QStringLiteral("kept")), QStringLiteral("kept"));
    // Drops only the list entry; the folder stays on disk.
    manager->removeBookmark(kept.id);
    EXPECT_TRUE(manager->bookmarks().isEmpty());
    EXPECT_TRUE(QDir(kept.path).exists());

    // The trash of the data folder, on the same disk as the folder.
    QDir().mkpath(data.path() + QStringLiteral("/xdg"));
    // Unset again right after the call, so later code sees the default data home.
    qputenv("XDG_DATA_HOME", data.path().toUtf8() + "/xdg");
    const RepositoryBookmarkData trashed =
        manager->addBookmark(folder(QStringLiteral("trashed")), QStringLiteral("trashed"));
    manager->removeBookmarkAndTrashFolder(trashed.id);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(manager->bookmarks().isEmpty());
    EXPECT_FALSE(QDir(trashed.path).exists());
    EXPECT_TRUE(QDir(data.path() + QStringLiteral("/xdg/Trash/files/trashed")).exists());
}

struct NameOrderCase {
    const char* before;
    const char* after;
};

TEST(NaturalNameOrder, ComparesDigitRunsByValueAndTextWithoutCase)
{
    // In each pair, before sorts first. Digit runs compare by value (2 < 10, 9b < 10a, 007 as 7 <
    // 8). Letters ignore case (Alpha < beta). A proper prefix comes first (x < x1, app < App2).
    const NameOrderCase cases[] = {
        {"repo2", "repo10"}, {"repo9b", "repo10a"}, {"app", "App2"},     {"Alpha", "beta"},
        {"v1.9", "v1.10"},   {"x", "x1"},           {"file 2", "file 10"}, {"007", "8"},
    };
    for (const NameOrderCase& c : cases) {
        const QString before = QString::fromLatin1(c.before);
        const QString after = QString::fromLatin1(c.after);
        // Checks both directions, so a compare that gives the same sign either way fails.
        EXPECT_LT(naturalNameCompare(before, after), 0) << c.before << " < " << c.after;
        EXPECT_GT(naturalNameCompare(after, before), 0) << c.after << " > " << c.before;
    }
    EXPECT_EQ(naturalNameCompare(QStringLiteral("same"), QStringLiteral("same")), 0);
}

TEST_F(ManagerFixture, SortsByNameNaturallyAndByDatesMostRecentFirst)
{
    // Moves the clock before each add, so addedDate is the base plus the offset: never at 40,
    // repo10 at 30, Repo1 at 20, repo2 at 10.
    const auto add = [this](const char* name, qint64 addedOffset) {
        now = QDateTime::fromSecsSinceEpoch(1'700'000'000 + addedOffset, Qt::UTC);
        return manager->addBookmark(folder(QString::fromLatin1(name)), QString::fromLatin1(name));
    };
    add("repo10", 30);
    add("repo2", 10);
    add("Repo1", 20);
    add("never", 40);
    // Opening stamps lastOpenedDate with now: repo10 at +9, repo2 at +5, Repo1 at +1. never is not
    // made a repository and is never opened.
    const auto open = [this](const char* name, qint64 offset) {
        now = QDateTime::fromSecsSinceEpoch(1'700'001'000 + offset, Qt::UTC);
        waitForTask(manager->openRepository(folder(QString::fromLatin1(name))));
    };
    // Only these three become git repositories, so opening them succeeds.
    repo.gitIn(folder("repo10"), {"init", "-q"});
    repo.gitIn(folder("repo2"), {"init", "-q"});
    repo.gitIn(folder("Repo1"), {"init", "-q"});
    open("repo2", 5);
    open("repo10", 9);
    open("Repo1", 1);

    const QList<RepositoryBookmarkData> all = manager->bookmarks();
    // Name order is natural and ignores case: never, Repo1, repo2, repo10. The date orders put the
    // latest first, so repo10 (+9) leads lastOpened and never (+40) leads dateAdded.
    EXPECT_EQ(names(sortedBookmarks(all, BookmarkSortKey::name)), (QStringList{"never", "Repo1", "repo2", "repo10"}));
    EXPECT_EQ(names(sortedBookmarks(all, BookmarkSortKey::lastOpened)),
              (QStringList{"repo10", "repo2", "Repo1", "never"}))
        << "never-opened ones last";
    EXPECT_EQ(names(sortedBookmarks(all, BookmarkSortKey::dateAdded)),
              (QStringList{"never", "repo10", "Repo1", "repo2"}));

    // sortedBookmarks only returns a sorted copy. sortBookmarks changes the stored order, which a
    // reloaded manager sees.
    manager->sortBookmarks(BookmarkSortKey::name);
    EXPECT_EQ(names(makeManager()->bookmarks()), (QStringList{"never", "Repo1", "repo2", "repo10"}))
        << "sorting rewrites the stored order";
}

TEST_F(ManagerFixture, GroupsSortByNameTheSameWay)
{
    manager->createGroup(QStringLiteral("Team 10"));
    manager->createGroup(QStringLiteral("team 9"));
    manager->createGroup(QStringLiteral("Archive"));
    manager->sortGroupsByName();
    QStringList order;
    for (const BookmarkGroupData& group : makeManager()->bookmarkGroups())
        order << group.name;
    // The same natural compare applies: Archive first, then team 9 before Team 10 because 9 < 10,
    // case aside.
    EXPECT_EQ(order, (QStringList{"Archive", "team 9", "Team 10"}));
}

TEST_F(ManagerFixture, FiltersOnNameAndFolderIgnoringCase)
{
    manager->addBookmark(folder(QStringLiteral("website")), QStringLiteral("Site"));
    manager->addBookmark(folder(QStringLiteral("tools")), QStringLiteral("Build Tools"));
    // Each query matches exactly one bookmark regardless of case. An empty filter returns both,
    // and "zzz" returns none.
    EXPECT_EQ(names(RepositoryManager::filtered(manager->bookmarks(), QStringLiteral("SITE"))), QStringList{"Site"});
    EXPECT_EQ(names(RepositoryManager::filtered(manager->bookmarks(), QStringLiteral("tool"))),
              QStringList{"Build Tools"});
    EXPECT_TRUE(RepositoryManager::filtered(manager->bookmarks(), QStringLiteral("zzz")).isEmpty());
    EXPECT_EQ(RepositoryManager::filtered(manager->bookmarks(), QString()).size(), 2);
}

TEST_F(ManagerFixture, ImportAppendsWhatIsNewAndCanClearFirst)
{
    const RepositoryBookmarkData existing = manager->addBookmark(folder(QStringLiteral("a")), QStringLiteral("a"));
    const BookmarkGroupData group{QUuid::createUuid(), QStringLiteral("Imported"), 7, false};
    // sameFolder repeats the existing path under a new id and name, so the import skips it. fresh
    // is a new folder placed in the imported group.
    const RepositoryBookmarkData sameFolder{QUuid::createUuid(), existing.path, QStringLiteral("dup"), now,
                                            std::nullopt, 0, std::nullopt};
    const RepositoryBookmarkData fresh{QUuid::createUuid(), folder(QStringLiteral("b")), QStringLiteral("b"), now,
                                       std::nullopt, 0, group.id};

    manager->importBookmarks({group}, {sameFolder, fresh}, false);
    EXPECT_EQ(names(manager->bookmarks()), (QStringList{"a", "b"}));
    // The appended bookmark takes sortOrder 1, after the existing a.
    EXPECT_EQ(manager->bookmarks()[1].sortOrder, 1) << "appended after the existing ones";
    EXPECT_EQ(manager->bookmarkGroups().size(), 1);

    // With the last argument true, existing bookmarks and groups are cleared before importing.
    // Since no groups are passed, only b remains and the group list is empty.
    manager->importBookmarks({}, {fresh}, true);
    EXPECT_EQ(names(makeManager()->bookmarks()), QStringList{"b"});
    EXPECT_TRUE(makeManager()->bookmarkGroups().isEmpty());
}

TEST_F(ManagerFixture, OpeningStampsTheBookmarkAndAFolderThatIsGoneSaysSo)
{
    const RepositoryBookmarkData added = manager->addBookmark(repo.path(), QStringLiteral("repo"));
    // One hour on, so lastOpenedDate can be told apart from addedDate.
    now = now.addSecs(3600);
    const std::unique_ptr<GitRepository> opened = waitForTask(manager->openRepository(repo.path()));
    EXPECT_EQ(opened->path(), repo.path());
    EXPECT_EQ(makeManager()->bookmarks().first().lastOpenedDate, now);

    const QString gone = folder(QStringLiteral("gone"));
    const RepositoryBookmarkData missing = manager->addBookmark(gone, QStringLiteral("gone"));
    QDir(gone).removeRecursively();
    EXPECT_FALSE(RepositoryManager::folderExists(missing));
    // The error is thrown when the task is awaited. If the task completes normally, execution
    // reaches ADD_FAILURE instead.
    try {
        waitForTask(manager->openRepository(gone));
        ADD_FAILURE() << "opened a folder that does not exist";
    } catch (const RepositoryListError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("This folder no longer exists. It may have been moved or deleted."));
    }
    // The failed open leaves the gone bookmark in the list, while the first bookmark's folder
    // still exists.
    EXPECT_EQ(manager->bookmarks().size(), 2) << "the bookmark stays in the list";
    EXPECT_TRUE(RepositoryManager::folderExists(added));
}

TEST_F(ManagerFixture, InitialisingMakesARepositoryAndBookmarksIt)
{
    // Neither level exists yet. The repository is created there and bookmarked under its last
    // component, and it is stamped as opened at now.
    const QString path = data.path() + QStringLiteral("/new/project");
    const std::unique_ptr<GitRepository> made = waitForTask(manager->initRepository(path));
    EXPECT_TRUE(QDir(path + QStringLiteral("/.git")).exists());
    ASSERT_EQ(manager->bookmarks().size(), 1);
    EXPECT_EQ(manager->bookmarks().first().displayName, QStringLiteral("project"));
    EXPECT_EQ(manager->bookmarks().first().lastOpenedDate, now);
}

// The exact git calls of a clone and an SVN clone, run in the destination's
// parent folder, and the progress read from a clone's standard error.
TEST(RepositoryManagerCommands, ClonesInTheParentFolderAndReportsProgress)
{
    QTemporaryDir data;
    const QString parent = data.path() + QStringLiteral("/code");
    // Each expectation gives the arguments, a canned result, and parent as the folder to run in.
    // The clone's result carries progress text and exit status 0.
    auto runner = std::make_shared<test::RecordingGitRunner>();
    runner->expect({{"clone", "--progress", "--", "https://example.com/app.git", parent + "/app"},
                    ShellResult{{},
                                QStringLiteral("Receiving objects:  45% (450/1000)\rResolving deltas: 10% (1/10)\r"),
                                0},
                    std::nullopt,
                    {},
                    parent});
    // Exit status 1 makes svnClone fail, so an Error escapes the awaited task.
    runner->expect({{"svn", "clone", "--stdlayout", "https://svn.example.com/lib", parent + "/lib"},
                    ShellResult{{}, QStringLiteral("Unable to connect"), 1},
                    std::nullopt,
                    {},
                    parent});
    RepositoryManager manager(runner, PlistStore(data.path() + QStringLiteral("/store")));

    QList<CloneProgress> reported;
    waitForTask(manager.clone(QStringLiteral("https://example.com/app.git"), parent + QStringLiteral("/app"),
                              [&reported](const CloneProgress& progress) { reported.append(progress); }));
    // Runs any queued events before the reported list is checked. One report is expected, from the
    // last line that parses in the chunk: Resolving 1/10, which maps to indexing.
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, (QList<CloneProgress>{CloneProgress{ClonePhase::indexing, 1, 10, std::nullopt}}));
    ASSERT_EQ(manager.bookmarks().size(), 1);
    EXPECT_EQ(manager.bookmarks().first().displayName, QStringLiteral("app"));

    EXPECT_THROW(waitForTask(manager.svnClone(QStringLiteral("https://svn.example.com/lib"),
                                              parent + QStringLiteral("/lib"))),
                 Error);
    runner->verify();
}

}  // namespace
