// `bookmarks` of pallix-cli: the application's own bookmarks.plist, changed a
// step at a time from the command line.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Fixture for the bookmark tests. Each test gets a fresh TempRepo, and every command runs with
// that repository's isolatedEnvironment(), so the bookmark store starts out empty for each test.
struct BookmarksCli : ::testing::Test {
    TempRepo repo;
    // The parent folder of the repository. folder() creates sibling folders here, and the first
    // test expects bookmarks.plist below it, under .local/share/Pallix.
    QString home = QFileInfo(repo.path()).absolutePath();

    // Every call is prefixed with --json and bookmarks, so tests pass only the action and its
    // words. A nonzero exit is a non-fatal failure that reports the arguments and stderr. The test
    // still goes on with whatever object parses from stdout, which is an empty object when stdout
    // is not a JSON object.
    QJsonObject run(const QStringList& arguments)
    {
        const test::CliRun result =
            test::runCli(QStringList{QStringLiteral("--json"), QStringLiteral("bookmarks")} + arguments,
                         repo.isolatedEnvironment());
        EXPECT_EQ(result.status, 0) << arguments.join(' ').toStdString() << ": " << result.err.toStdString();
        return QJsonDocument::fromJson(result.out).object();
    }

    QString folder(const QString& name) const
    {
        const QString path = home + QLatin1Char('/') + name;
        // mkpath also succeeds when the folder already exists, so calling folder twice with one
        // name is harmless.
        QDir().mkpath(path);
        return path;
    }

    // Collects each bookmark's displayName in stored order. A store without a bookmarks array
    // gives an empty list.
    static QStringList names(const QJsonObject& store)
    {
        QStringList result;
        for (const QJsonValue& bookmark : store.value(QStringLiteral("bookmarks")).toArray())
            result << bookmark[QStringLiteral("displayName")].toString();
        return result;
    }
};

TEST_F(BookmarksCli, ChangesTheApplicationsListOneStepAtATime)
{
    run({"add", repo.path(), "--name", "Main repo"});
    // The same repository spelled with a trailing "/." must not make a second bookmark, so the
    // store still holds only the first one's name.
    QJsonObject store = run({"add", repo.path() + "/."});
    ASSERT_EQ(names(store), QStringList{"Main repo"}) << "one bookmark per folder";
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/Pallix/bookmarks.plist"))
        << "the file the application reads";

    run({"group", "create", "Work"});
    store = run({"move", "Main repo", "--group", "Work"});
    // The group id is assigned by the tool and read back from the store. It is then used both to
    // check the move and to delete the group.
    const QString groupID = store["groups"][0]["id"].toString();
    EXPECT_EQ(store["bookmarks"][0]["groupID"].toString(), groupID);

    store = run({"group", "delete", groupID});
    EXPECT_TRUE(store["groups"].toArray().isEmpty());
    const QJsonObject bookmark = store["bookmarks"][0].toObject();
    // QJsonObject::keys() returns keys sorted, so the expected list is alphabetical. Deleting the
    // group removes the bookmark's groupID but keeps the bookmark.
    EXPECT_EQ(bookmark.keys(), (QStringList{"addedDate", "displayName", "id", "path", "sortOrder"}))
        << "ungrouped, never opened: no groupID and no lastOpenedDate";
    EXPECT_EQ(bookmark["path"].toString(), repo.path());
}

TEST_F(BookmarksCli, SortsNamesNaturallyAndFiltersWithAMessageForNoMatch)
{
    // The folder names a, b and c run in a different order from the display names, so the expected
    // order can only come from sorting by name.
    run({"add", folder("b"), "--name", "repo10"});
    run({"add", folder("a"), "--name", "repo2"});
    run({"add", folder("c"), "--name", "Repo1"});
    // Natural order ignores case and compares digit runs as numbers: Repo1, repo2, repo10. A plain
    // byte compare would give Repo1, repo10, repo2.
    EXPECT_EQ(names(run({"sort", "name"})), (QStringList{"Repo1", "repo2", "repo10"}));
    EXPECT_EQ(names(run({"list"})), (QStringList{"Repo1", "repo2", "repo10"})) << "the order is kept";

    // This call bypasses run(), which always adds --json. Without --json a filter with no match
    // prints a sentence and still exits 0.
    const test::CliRun none =
        test::runCli({QStringLiteral("bookmarks"), QStringLiteral("filter"), QStringLiteral("nothing")},
                     repo.isolatedEnvironment());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.outText().trimmed(), QStringLiteral("No repositories match."));
}

}  // namespace
