/*
 * Runs `pallix-cli watch` as a child process on a temporary repository and checks the lines it
 * prints as files change. WatchProcess starts the watcher in the repository's isolated
 * environment, hands each printed line back as its second word, and kills the watcher when it goes
 * out of scope. One test checks that each burst of writes gives one "change" line and that the
 * process exits once `--count` is reached. The other forces polling with a watch limit of one and
 * checks that a change deep in the tree is still reported.
 */
#include "support/TempRepo.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace pallix {
namespace {

using test::TempRepo;

// Milliseconds allowed for each line to arrive and for the process to exit.
constexpr int lineWait = 15000;

// `pallix-cli watch` running beside the test, read line by line.
class WatchProcess {
public:
    WatchProcess(const TempRepo& repo, const QStringList& arguments)
    {
        // An empty environment, not the system one, so the child sees only the isolated variables
        // and the PATH below.
        QProcessEnvironment environment;
        const Environment isolated = repo.isolatedEnvironment();
        for (auto it = isolated.cbegin(); it != isolated.cend(); ++it)
            environment.insert(it.key(), it.value());
        // Inserted after the copy, so it replaces any PATH the isolated environment holds.
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(PALLIX_CLI_PATH),
                        QStringList{QStringLiteral("-C"), repo.path(), QStringLiteral("watch")} + arguments);
    }
    ~WatchProcess()
    {
        // Killing first keeps the destructor from blocking on a watcher that has not reached its
        // count, for example after a failed assertion.
        m_process.kill();
        m_process.waitForFinished();
    }

    // The next line's last word ("watching" lines end in paths: the second word).
    QString nextEvent()
    {
        // waitForReadyRead can return with only part of a line buffered, so it is called again
        // until a whole line is there; a timeout gives "(nothing)" so the comparison fails instead
        // of hanging.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(lineWait))
                return QStringLiteral("(nothing)");
        }
        const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
        // value(1) gives an empty string when the line has fewer than two words.
        return words.value(1);
    }

    int exitCode()
    {
        m_process.waitForFinished(lineWait);
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

TEST(WatchCommand, PrintsALinePerBurstOfChangesAndEndsAfterTheCount)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    WatchProcess watch(repo, {QStringLiteral("--latency"), QStringLiteral("0.05"), QStringLiteral("--count"),
                              QStringLiteral("2")});
    // ASSERT stops the test here if the watcher never starts, instead of waiting out each later
    // read.
    ASSERT_EQ(watch.nextEvent(), QStringLiteral("watching"));
    // The lock file and a.txt are written together; the expectation below allows a single "change"
    // line for both, so the next line has to come from the writes in "later".
    repo.writeFile(QStringLiteral(".git/index.lock"), "");
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    EXPECT_EQ(watch.nextEvent(), QStringLiteral("change"));
    // This folder is created after watching began, so the second change is noticed only if new
    // folders are picked up.
    QDir(repo.path()).mkpath(QStringLiteral("later"));
    repo.writeFile(QStringLiteral("later/b.txt"), "b\n");
    EXPECT_EQ(watch.nextEvent(), QStringLiteral("change"));
    // With `--count 2`, the watcher is expected to exit with status 0 on its own after the second
    // change.
    EXPECT_EQ(watch.exitCode(), 0);
}

TEST(WatchCommand, PastTheWatchLimitItPollsAndStillNoticesChanges)
{
    TempRepo repo;
    // The file sits two folders deep, so the tree holds more folders than `--watch-limit 1`
    // allows.
    repo.commitFile(QStringLiteral("deep/er/a.txt"), "a\n", QStringLiteral("first"));
    WatchProcess watch(repo, {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--watch-limit"),
                              QStringLiteral("1"), QStringLiteral("--poll-interval"), QStringLiteral("0.05")});
    const QString first = watch.nextEvent();
    const QString second = watch.nextEvent();
    // Compared as a set because the test does not fix the order of the "watching" and "polling"
    // lines.
    EXPECT_EQ(QSet<QString>({first, second}), QSet<QString>({QStringLiteral("watching"), QStringLiteral("polling")}));
    repo.writeFile(QStringLiteral("deep/er/a.txt"), "changed\n");
    EXPECT_EQ(watch.nextEvent(), QStringLiteral("change"));
    EXPECT_EQ(watch.exitCode(), 0);
}

}  // namespace
}  // namespace pallix
