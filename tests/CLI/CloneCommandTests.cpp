// `clone` of pallix-cli: progress while git runs, the bookmark at the end,
// and the destinations it refuses before starting.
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

TEST(CloneCommand, PrintsProgressThenTheBookmarkedFolderAndRefusesAnExistingOne)
{
    TempRepo origin;
    // One commit gives the clone something to download.
    origin.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    // The refusal at the end expects ~/copy, so under origin's environment this parent folder is
    // the home folder.
    const QString home = QFileInfo(origin.path()).absolutePath();
    const QString url = QStringLiteral("file://") + origin.path();
    const QString target = home + QStringLiteral("/copy");

    const test::CliRun cloned = test::runCli({QStringLiteral("clone"), url, target}, origin.isolatedEnvironment());
    ASSERT_EQ(cloned.status, 0) << cloned.err.toStdString();
    // Blank lines are skipped. Only the first, second and last lines are checked, because the
    // number of progress lines in between can vary.
    const QStringList lines = cloned.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << cloned.outText().toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("Connecting"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Downloading "))) << cloned.outText().toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Bookmarked ") + target);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/a.txt")).isFile());

    // The successful clone also adds exactly one bookmark. Its display name is the last component
    // of the target path.
    const test::CliRun listed =
        test::runCli({QStringLiteral("--json"), QStringLiteral("bookmarks"), QStringLiteral("list")},
                     origin.isolatedEnvironment());
    const QJsonArray bookmarks = QJsonDocument::fromJson(listed.out)["bookmarks"].toArray();
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks[0]["path"].toString(), target);
    EXPECT_EQ(bookmarks[0]["displayName"].toString(), QStringLiteral("copy"));

    // Cloning to the same target again fails with exit 1.
    const test::CliRun again = test::runCli({QStringLiteral("clone"), url, target}, origin.isolatedEnvironment());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err.trimmed(), QStringLiteral("~/copy already exists. Pick another name or location."))
        << "the home folder written as ~";
}

}  // namespace
