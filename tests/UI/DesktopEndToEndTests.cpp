// The real pallix binary under Xvfb, driven with real X input through
// xdotool: what a user's keyboard does reaches the repository.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace pallix::test {

namespace {

// The display xvfb-run made, as the script inside it wrote it down.
struct Display {
    QString name;
    QString authority;
};

class DesktopSession {
public:
    DesktopSession(const QString& scratch, const Environment& isolated) : m_scratch(scratch), m_isolated(isolated) {}

    // xvfb-run does not pass a termination on to the server and the
    // application it started; they would outlive the test holding its
    // output open. They run in a process group of their own, ended whole.
    ~DesktopSession()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(m_xvfb.processId());
        ::kill(-group, SIGTERM);
        if (!m_xvfb.waitForFinished(10'000))
            ::kill(-group, SIGKILL);
        m_xvfb.waitForFinished(10'000);
        ::kill(-group, SIGKILL);
    }

    bool start(const QString& xvfbRun, const QString& repository)
    {
        const QString info = QDir(m_scratch).filePath(QStringLiteral("display"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = m_isolated.cbegin(); it != m_isolated.cend(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_scratch).filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(m_scratch).filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("INFO"), info);
        environment.insert(QStringLiteral("APP"), QStringLiteral(PALLIX_APP_PATH));
        environment.insert(QStringLiteral("REPO"), repository);
        m_xvfb.setProcessEnvironment(environment);
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_xvfb.setChildProcessModifier([] { ::setsid(); });
        m_xvfb.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
                               QStringLiteral("sh"), QStringLiteral("-c"),
                               QStringLiteral("printf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > \"$INFO.tmp\" && "
                                              "mv \"$INFO.tmp\" \"$INFO\" && exec \"$APP\" \"$REPO\"")});
        if (!QTest::qWaitFor([&] { return QFile::exists(info) || m_xvfb.state() == QProcess::NotRunning; }, 60'000))
            return false;
        QFile file(info);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        m_display = Display{lines.value(0), lines.value(1)};
        return !m_display.name.isEmpty();
    }

    // Runs xdotool on the session's display; true when it succeeded.
    bool xdotool(const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name);
        if (!m_display.authority.isEmpty())
            environment.insert(QStringLiteral("XAUTHORITY"), m_display.authority);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    // Whether a window whose name matches `pattern` is there now.
    bool windowExists(const QString& pattern) const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    }

    bool focusMainWindow() const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                        QStringLiteral("^demo — Pallix$"), QStringLiteral("windowfocus"), QStringLiteral("--sync")});
    }

    bool waitForExit() { return m_xvfb.waitForFinished(60'000); }

private:
    QString m_scratch;
    Environment m_isolated;
    QProcess m_xvfb;
    Display m_display;
};

QString git(const QString& repository, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repository} + arguments);
    process.waitForFinished(60'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(DesktopEndToEnd, StagingEverythingAndCommittingWithTheKeyboardMakesTheCommit)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Git sees a configuration and identity of the test's own, never the developer's.
    const TempRepo isolation;
    const Environment isolated = isolation.isolatedEnvironment();
    const QString repository = QDir(scratch.path()).filePath(QStringLiteral("demo"));
    const CliRun demo = runCli({QStringLiteral("demo"), repository}, isolated);
    ASSERT_EQ(demo.status, 0) << qPrintable(demo.err);
    const QString before = git(repository, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});

    DesktopSession session(scratch.path(), isolated);
    ASSERT_TRUE(session.start(xvfbRun, repository));
    // The title names the repository once its files have loaded.
    ASSERT_TRUE(session.focusMainWindow());

    ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return git(repository, {QStringLiteral("status"), QStringLiteral("--porcelain")})
                       .split(QLatin1Char('\n'))
                       .filter(QRegularExpression(QStringLiteral("^[MA] "))).size() == 3;
        },
        60'000));
    ASSERT_TRUE(session.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                                 QStringLiteral("Commit from the keyboard")}));
    // The screen may still be reloading after the stage: Ctrl+Return does
    // nothing until it shows staged files, and nothing once they are
    // committed, so it is pressed until the commit is there.
    const auto committed = [&] {
        return git(repository, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")})
               == QLatin1String("Commit from the keyboard");
    };
    for (int attempt = 0; attempt < 20 && !committed(); ++attempt) {
        ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")}));
        if (QTest::qWaitFor(committed, 3'000))
            break;
    }
    EXPECT_TRUE(committed());
    EXPECT_EQ(git(repository, {QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}), before);
    EXPECT_EQ(git(repository, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());

    // On History, Enter on the new commit's hash in the filter selects it and
    // puts the keys on the list; the menu key opens its context menu and R
    // picks Revert, whose confirmation names the commit. Keys the screen
    // takes before it has the commit open a confirmation for another one, or
    // none: that is closed and the keys are sent again.
    const QString committedHead = git(repository, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    const QString confirmation = QStringLiteral("^Revert %1$").arg(committedHead.left(7));
    const auto reverted = [&] {
        return git(repository, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")})
               == QLatin1String("Revert \"Commit from the keyboard\"");
    };
    ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+2")}));
    for (int attempt = 0; attempt < 10 && !reverted(); ++attempt) {
        ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+f")}));
        ASSERT_TRUE(session.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                                     committedHead}));
        ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Menu"),
                                     QStringLiteral("r")}));
        const bool confirming = QTest::qWaitFor([&] { return session.windowExists(confirmation); }, 10'000);
        if (confirming) {
            // Real key events to the focused confirmation: one sent to it would outlive it on the release.
            ASSERT_TRUE(session.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), confirmation, QStringLiteral("windowfocus"),
                                         QStringLiteral("--sync")}));
            ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            if (QTest::qWaitFor(reverted, 30'000))
                break;
        }
        // A menu or a confirmation of another commit is left open: Escape closes either.
        if (session.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^Revert "), QStringLiteral("windowfocus"), QStringLiteral("--sync")})) {
            ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        }
        ASSERT_TRUE(session.focusMainWindow());
        ASSERT_TRUE(session.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    }
    EXPECT_TRUE(reverted());
    EXPECT_EQ(git(repository, {QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}), committedHead);
    EXPECT_EQ(git(repository, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());

    // Without a window manager the focus does not come back from the closed dialog by itself.
    ASSERT_TRUE(session.focusMainWindow());
    // Ctrl+Q closes the window; the session ends the display either way.
    if (session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")})) {
        EXPECT_TRUE(session.waitForExit());
    }
}

}  // namespace

}  // namespace pallix::test
