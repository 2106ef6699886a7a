// The window between runs, and the pallix binary's offscreen rendering.
#include "UI/WindowFixture.h"

#include "Core/WaitFor.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace pallix::test {

namespace {

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, TheWindowRemembersItsSizeAndOpenRepositories)
{
    repo.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("base"));
    // The temporary folder keeps this INI file apart from any real settings and is deleted when
    // the test ends.
    QTemporaryDir folder;
    QSettings settings(QDir(folder.path()).filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
    {
        // The inner scope destroys the first window before the second is built, so anything it
        // writes on close or destruction is already in the shared QSettings.
        ui::MainWindow first(repo.runner(), &defaults, &settings);
        first.resize(900, 640);
        first.show();
        // ASSERT stops the test if opening fails, because an empty remembered list would then say
        // nothing about remembering.
        ASSERT_TRUE(waitForTask(first.openRepository(repo.path())));
        first.close();
    }
    ui::MainWindow second(repo.runner(), &defaults, &settings);
    // The expected entry is the absolute form of the repository path, as a single-item list.
    EXPECT_EQ(second.rememberedRepositories(), QStringList{QDir(repo.path()).absolutePath()});
    // The size is only checked after this explicit call, so the test does not rely on construction
    // alone to restore the geometry.
    second.restoreGeometryFromSettings();
    EXPECT_EQ(second.size(), QSize(900, 640));
}

// The parameter is the tab name passed after --tab; the suite below runs once for each of three
// tabs.
class ScreenshotTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenshotTest, PallixRendersTheWindowToAPngWithoutADisplay)
{
    // Committing and then rewriting f.txt leaves one uncommitted change, so the changes tab has
    // something to draw.
    TempRepo repo;
    repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), "two\n");
    QTemporaryDir folder;
    const QString png = QDir(folder.path()).filePath(QStringLiteral("window.png"));
    QProcess pallix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM gone, the child has no display and no
    // chosen platform, so it passes only if it renders without one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // XDG_CONFIG_HOME points at the temporary folder, so the child's configuration lands there and
    // is removed with it.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    pallix.setProcessEnvironment(environment);
    pallix.start(QStringLiteral(PALLIX_APP_PATH), {QStringLiteral("--screenshot"), png, QStringLiteral("--tab"),
                                                   QString::fromLatin1(GetParam()), repo.path()});
    // A two-minute limit allows a slow start; ASSERT stops the test so no exit code is read from a
    // process still running.
    ASSERT_TRUE(pallix.waitForFinished(120'000));
    // On failure the child's standard error is printed next to the exit code.
    EXPECT_EQ(pallix.exitCode(), 0) << pallix.readAllStandardError().constData();
    // The child is expected to print exactly the PNG path on standard output, with surrounding
    // whitespace trimmed.
    EXPECT_EQ(QString::fromUtf8(pallix.readAllStandardOutput()).trimmed(), png);
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // A loadable image at least 800 pixels wide shows that a whole window was rendered.
    EXPECT_GE(image.width(), 800);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ScreenshotTest, ::testing::Values("changes", "history", "repositories"));

// A temporary folder that is not a git repository must give exit code 1, a last stderr line ending
// in a full stop, and no image file.
TEST(Screenshot, AFolderThatIsNotARepositoryFailsWithItsSentence)
{
    QTemporaryDir folder;
    QProcess pallix;
    pallix.start(QStringLiteral(PALLIX_APP_PATH),
                 {QStringLiteral("--screenshot"), QDir(folder.path()).filePath(QStringLiteral("x.png")), folder.path()});
    ASSERT_TRUE(pallix.waitForFinished(120'000));
    EXPECT_EQ(pallix.exitCode(), 1);
    // Only the last line of standard error is checked, so any earlier diagnostic lines do not
    // matter.
    const QString sentence = QString::fromUtf8(pallix.readAllStandardError()).trimmed().split(QLatin1Char('\n')).last();
    EXPECT_TRUE(sentence.endsWith(QLatin1Char('.'))) << qPrintable(sentence);
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("x.png"))));
}

}  // namespace

}  // namespace pallix::test
