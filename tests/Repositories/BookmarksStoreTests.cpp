// bookmarks.plist: the property list's shape as other plist libraries read and
// write it, and what happens to a file that cannot be read.
#include "Repositories/BookmarksStore.h"
#include "Repositories/PlistStore.h"
#include "Repositories/RepositoryManager.h"
#include "support/LogCapture.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::LogCapture;
using pallix::test::TempRepo;

namespace {

// Builds a UTC QDateTime to compare against the Z-suffixed dates in the plist text.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The group id shared by the group record and the first bookmark's groupID.
const QUuid workGroup(QStringLiteral("8F3C2A1E-0B5D-4C6E-9A7F-1D2E3F405162"));

// Written by Python's plistlib: the keys sorted, UUIDs in capitals, a
// negative sort order, one bookmark without its optional fields.
const char standardFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>bookmarks</key>
	<array>
		<dict>
			<key>addedDate</key>
			<date>2024-03-05T14:30:00Z</date>
			<key>displayName</key>
			<string>app</string>
			<key>groupID</key>
			<string>8F3C2A1E-0B5D-4C6E-9A7F-1D2E3F405162</string>
			<key>id</key>
			<string>2B1A7C4D-5E6F-4A8B-9C0D-E1F2A3B4C5D6</string>
			<key>lastOpenedDate</key>
			<date>2024-06-01T08:00:05Z</date>
			<key>path</key>
			<string>/home/u/src/app</string>
			<key>sortOrder</key>
			<integer>3</integer>
		</dict>
		<dict>
			<key>addedDate</key>
			<date>2023-12-31T23:59:59Z</date>
			<key>displayName</key>
			<string>lib</string>
			<key>id</key>
			<string>0C9D8E7F-6A5B-4C3D-8E1F-2A3B4C5D6E7F</string>
			<key>path</key>
			<string>/home/u/src/lib</string>
			<key>sortOrder</key>
			<integer>-1</integer>
		</dict>
	</array>
	<key>groups</key>
	<array>
		<dict>
			<key>id</key>
			<string>8F3C2A1E-0B5D-4C6E-9A7F-1D2E3F405162</string>
			<key>isExpanded</key>
			<false/>
			<key>name</key>
			<string>Work</string>
			<key>sortOrder</key>
			<integer>0</integer>
		</dict>
	</array>
</dict>
</plist>
)";

// What standardFile must decode to, field for field. The second bookmark has std::nullopt for
// lastOpenedDate and groupID, matching the keys missing from its dict, and its sortOrder of -1
// shows that negative values survive.
BookmarksStore standardStore()
{
    return BookmarksStore{
        {BookmarkGroupData{workGroup, QStringLiteral("Work"), 0, false}},
        {
            RepositoryBookmarkData{QUuid(QStringLiteral("2B1A7C4D-5E6F-4A8B-9C0D-E1F2A3B4C5D6")),
                                   QStringLiteral("/home/u/src/app"), QStringLiteral("app"), utc(2024, 3, 5, 14, 30, 0),
                                   utc(2024, 6, 1, 8, 0, 5), 3, workGroup},
            RepositoryBookmarkData{QUuid(QStringLiteral("0C9D8E7F-6A5B-4C3D-8E1F-2A3B4C5D6E7F")),
                                   QStringLiteral("/home/u/src/lib"), QStringLiteral("lib"),
                                   utc(2023, 12, 31, 23, 59, 59), std::nullopt, -1, std::nullopt},
        },
    };
}

// Each test gets a fresh temporary root. folder and file are initialised from it in declaration
// order, so root must stay declared first.
struct StoreFolder : ::testing::Test {
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/data/Pallix");
    QString file = folder + QStringLiteral("/bookmarks.plist");

    // The folder is made first because a fresh root has none. ASSERT_TRUE can be used here only
    // because the function returns void.
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Plain files only, sorted by name, so a moved-aside copy sorts after bookmarks.plist, which
    // is a prefix of its name.
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

TEST_F(StoreFolder, AFileWrittenByAStandardPlistLibraryLoads)
{
    writeFile(standardFile);
    PlistStore store(folder);
    const std::optional<BookmarksStore> loaded = store.load<BookmarksStore>(BookmarksStore::fileName());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, standardStore());
}

// Our file read back by Python's plistlib: which keys each record has and the
// plist type of each value.
TEST_F(StoreFolder, WrittenRecordsCarryExactlyTheirFieldsWithPlistTypes)
{
    // The shape check needs Python's plistlib, so the test is skipped rather than failed on
    // machines without python3.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    PlistStore store(folder);
    ASSERT_TRUE(store.save(standardStore(), BookmarksStore::fileName())) << "the folder is made as needed";

    // Maps each record to its keys and the Python type of each value. Any other type raises
    // KeyError, which ends the script with a nonzero exit code.
    const char* script = R"(
import json, plistlib, sys, datetime
with open(sys.argv[1], "rb") as f:
    data = plistlib.load(f)
def kind(v):
    return {bool: "bool", int: "int", str: "str", datetime.datetime: "date"}[type(v)]
print(json.dumps({part: [{k: kind(v) for k, v in record.items()} for record in data[part]] for part in data}))
)";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), file});
    // Waits up to 30 seconds for the script.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject shape = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

    const QJsonObject group{{"id", "str"}, {"name", "str"}, {"sortOrder", "int"}, {"isExpanded", "bool"}};
    const QJsonObject full{{"id", "str"},          {"path", "str"},      {"displayName", "str"},
                           {"addedDate", "date"},  {"lastOpenedDate", "date"}, {"sortOrder", "int"},
                           {"groupID", "str"}};
    // bare has no lastOpenedDate or groupID: optional fields that are absent must be left out, not
    // written as empty values.
    const QJsonObject bare{{"id", "str"}, {"path", "str"}, {"displayName", "str"}, {"addedDate", "date"},
                           {"sortOrder", "int"}};
    // QJsonObject keeps its keys sorted, so this fixes the top level to exactly these two parts.
    EXPECT_EQ(shape.keys(), (QStringList{"bookmarks", "groups"}));
    EXPECT_EQ(shape.value("groups").toArray(), QJsonArray{group});
    // Array equality also checks record order, so bookmarks are written in the order they were
    // given.
    EXPECT_EQ(shape.value("bookmarks").toArray(), (QJsonArray{full, bare}));

    EXPECT_EQ(PlistStore(folder).load<BookmarksStore>(BookmarksStore::fileName()), standardStore())
        << "what we write we read back the same";
}

struct UnreadableCase {
    const char* name;
    QByteArray bytes;
};

// Combines the folder fixture with a parameter, so each unreadable case starts from its own
// temporary root.
class UnreadableFile : public StoreFolder, public ::testing::WithParamInterface<UnreadableCase> {};

// The list starts empty, and the first change keeps both the new list and
// the old file, moved aside with its bytes untouched.
TEST_P(UnreadableFile, GivesAnEmptyListAndIsMovedAsideAtTheNextChange)
{
    writeFile(GetParam().bytes);
    TempRepo repo;
    const LogCapture log("pallix.PlistStore");
    // Construction loads the file; a failed load must log and fall back to empty lists without
    // touching the file.
    RepositoryManager manager(repo.runner(), PlistStore(folder));
    EXPECT_TRUE(manager.bookmarks().isEmpty());
    EXPECT_TRUE(manager.bookmarkGroups().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("PlistStore: failed to load bookmarks.plist: ")))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("bookmarks.plist")}) << "nothing is touched by loading";

    // Two changes are made but only one copy appears below, so the old file is moved aside once,
    // not at every save.
    manager.addBookmark(repo.path(), QStringLiteral("repo"));
    manager.createGroup(QStringLiteral("Later"));

    const QStringList files = filesInFolder();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(files[0], QStringLiteral("bookmarks.plist"));
    EXPECT_TRUE(files[1].startsWith(QStringLiteral("bookmarks.plist.unreadable-"))) << files[1].toStdString();
    QFile aside(folder + QLatin1Char('/') + files[1]);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The moved file must hold the original bytes unchanged.
    EXPECT_EQ(aside.readAll(), GetParam().bytes);
    EXPECT_TRUE(log.contains(QStringLiteral("aside to ") + aside.fileName()));

    // A second manager reads the new file back with the one bookmark and the 'Later' group, so the
    // replacement file itself is readable.
    const RepositoryManager reloaded(repo.runner(), PlistStore(folder));
    EXPECT_EQ(reloaded.bookmarks(), manager.bookmarks());
    EXPECT_EQ(reloaded.bookmarkGroups().size(), 1);
}

// Each case fails in a different way: text that is not a plist, a document cut off after 700
// bytes, a date stored as a string, a file without the groups key, and eight readable characters
// followed by three raw bytes, which is why the length is 11.
INSTANTIATE_TEST_SUITE_P(
    Bookmarks, UnreadableFile,
    ::testing::Values(UnreadableCase{"NotAPlist", QByteArray("this is not a property list\n")},
                      UnreadableCase{"Truncated", QByteArray(standardFile).left(700)},
                      UnreadableCase{"DateWrittenAsText",
                                     QByteArray(standardFile)
                                         .replace("<date>2024-03-05T14:30:00Z</date>",
                                                  "<string>5 March 2024</string>")},
                      UnreadableCase{"WithoutGroups", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">"
                                                                 "<dict><key>bookmarks</key><array/></dict></plist>")},
                      UnreadableCase{"BinaryGarbage", QByteArray("bplist00\x01\x02\x03", 11)}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST_F(StoreFolder, AMissingFileIsAnEmptyListWithNothingMovedAside)
{
    TempRepo repo;
    const LogCapture log("pallix.PlistStore");
    RepositoryManager manager(repo.runner(), PlistStore(folder));
    EXPECT_TRUE(manager.bookmarks().isEmpty());
    // A missing file is a first start, so nothing is logged.
    EXPECT_TRUE(log.lines().isEmpty()) << "a first start is no failure";
    manager.addBookmark(repo.path(), QStringLiteral("repo"));
    // Only the new file exists; nothing was moved aside.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("bookmarks.plist")});
}

TEST(PlistStoreFolder, IsPallixInTheUsersDataFolder)
{
    // The old value is saved so it can be restored afterwards. isNull tells an unset variable from
    // one that is set but empty, so an unset one is unset again rather than left empty.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/pallix-data-home");
    // The folder is the data home with 'Pallix' appended.
    EXPECT_EQ(PlistStore::applicationFolder(), QStringLiteral("/tmp/pallix-data-home/Pallix"));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
