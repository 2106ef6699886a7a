// Background clones of a real repository through file://: the phases they
// report, the folder they bookmark, the destinations they refuse, a failure
// that stays listed, and a cancel that leaves nothing behind.
#include "Core/WaitFor.h"
#include "Repositories/CloneQueue.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

struct CloneFixture : ::testing::Test {
    TempRepo origin;
    QTemporaryDir data;
    RepositoryManager manager{origin.runner(), PlistStore(data.path() + QStringLiteral("/store"))};
    CloneQueue queue{manager};
    QString url = QStringLiteral("file://") + origin.path();

    CloneFixture()
    {
        // Two versions of one file: the pack holds a delta to resolve.
        QByteArray lines;
        for (int line = 0; line < 200; ++line)
            lines += QByteArray::number(line) + '\n';
        origin.commitFile(QStringLiteral("numbers.txt"), lines, QStringLiteral("Numbers"));
        origin.commitFile(QStringLiteral("numbers.txt"), lines + "200\n", QStringLiteral("One more"));
    }

    // Builds a path only and creates nothing on disk, so each destination starts out absent.
    QString destination(const QString& name) const { return data.path() + QStringLiteral("/clones/") + name; }
};

TEST_F(CloneFixture, ReportsItsPhasesAndEndsBookmarked)
{
    QList<QString> labels;
    // Records each status label in order and skips repeats of the last one, since jobsChanged can
    // fire several times while the label stays the same.
    QObject::connect(&queue, &CloneQueue::jobsChanged, &queue, [this, &labels] {
        for (const CloneQueue::Job& job : queue.jobs()) {
            if (labels.isEmpty() || labels.last() != job.statusLabel())
                labels.append(job.statusLabel());
        }
    });
    std::optional<QString> finished;
    queue.onFinished = [&finished](const QString& path) { finished = path; };

    const QString target = destination(QStringLiteral("copy"));
    const QUuid id = queue.enqueue(url, target);
    // Right after enqueue, before any git output has been read, the job reads Connecting. summary
    // is given the job count, here 1.
    EXPECT_EQ(queue.job(id)->statusLabel(), QStringLiteral("Connecting"));
    EXPECT_EQ(queue.summary(queue.jobs().size()), QStringLiteral("Cloning 1 repository"));
    waitForTask(queue.finished(id));

    // How git's lines fall into chunks varies; their order does not.
    const std::string seen = labels.join(QStringLiteral(", ")).toStdString();
    // At least two labels are needed: Connecting first and the final "Resolving 1/1" for the
    // fixture's one delta.
    ASSERT_GE(labels.size(), 2) << seen;
    EXPECT_EQ(labels.first(), QStringLiteral("Connecting")) << seen;
    EXPECT_EQ(labels.last(), QStringLiteral("Resolving 1/1")) << seen;
    const QStringList phases{QStringLiteral("Connecting"), QStringLiteral("Downloading"), QStringLiteral("Resolving")};
    qsizetype phase = 0;
    // Maps each label's first word to its index in phases and requires that index never to drop. A
    // first word outside phases gives -1 and fails the check.
    for (const QString& label : labels) {
        const qsizetype current = phases.indexOf(label.section(QLatin1Char(' '), 0, 0));
        EXPECT_GE(current, phase) << seen;
        phase = current;
    }
    // A successful job has left the list by the time its finished task completes. onFinished
    // received the destination, and the bookmark is named after the last path component.
    EXPECT_TRUE(queue.jobs().isEmpty());
    EXPECT_EQ(finished, target);
    const std::optional<RepositoryBookmarkData> bookmark = manager.bookmarkForPath(target);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->displayName, QStringLiteral("copy"));
    // The clone's HEAD must equal the origin's head commit.
    EXPECT_EQ(origin.gitIn(target, {"rev-parse", "HEAD"}).stdoutData.trimmed(), origin.head().toUtf8());
}

TEST_F(CloneFixture, RefusesADestinationBeingClonedOrAlreadyThere)
{
    const QString target = destination(QStringLiteral("project"));
    const QUuid id = queue.enqueue(url, target);
    // The trailing slash still matches the running job's destination, and the message names the
    // folder by its last component.
    EXPECT_EQ(queue.validate(target + QStringLiteral("/")), QStringLiteral("project is already being cloned there."));
    waitForTask(queue.finished(id));

    // With HOME pointed at the data folder, the existing destination is shown as ~/clones/project.
    // HOME is restored before the next check.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", data.path().toUtf8());
    EXPECT_EQ(queue.validate(target),
              QStringLiteral("~/clones/project already exists. Pick another name or location."));
    qputenv("HOME", home);
    EXPECT_EQ(queue.validate(destination(QStringLiteral("other"))), std::nullopt);
}

TEST_F(CloneFixture, AFailureStaysListedUntilRetriedOrRemoved)
{
    const QString target = destination(QStringLiteral("missing"));
    // The source path does not exist, so git fails. The job stays listed with failure set, and its
    // status label is that failure message.
    const QUuid id = queue.enqueue(QStringLiteral("file://") + data.path() + QStringLiteral("/no-such-repo"), target);
    waitForTask(queue.finished(id));
    ASSERT_EQ(queue.jobs().size(), 1);
    ASSERT_FALSE(queue.job(id)->isRunning());
    const QString message = *queue.job(id)->failure;
    EXPECT_EQ(queue.job(id)->statusLabel(), message);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(manager.bookmarkForPath(target));

    // retry keeps the job id, URL and destination, so it fails again with the same message. Only
    // remove takes the job off the list.
    queue.retry(id);
    EXPECT_TRUE(queue.job(id)->isRunning());
    waitForTask(queue.finished(id));
    EXPECT_EQ(queue.job(id)->failure, message) << "the same URL and destination again";

    queue.remove(id);
    EXPECT_TRUE(queue.jobs().isEmpty());
}

// git's pack-objects runs through a hook that says when it starts and then
// waits for the test: the clone is held open with its folder half written.
struct HeldClone : CloneFixture {
    // Two named pipes. Opening started for writing blocks the hook until the test opens it for
    // reading. Reading release blocks the hook until some writer opens it and closes it.
    QString started = data.path() + QStringLiteral("/started");
    QString release = data.path() + QStringLiteral("/release");

    HeldClone()
    {
        const QString hook = data.path() + QStringLiteral("/pack-objects-hook");
        QFile script(hook);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script signals through started, waits on release, then execs git's own pack-objects
        // with the arguments it was given.
        script.write(QStringLiteral("#!/bin/sh\necho started > '%1'\ncat '%2' > /dev/null\nexec \"$@\"\n")
                         .arg(started, release)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(mkfifo(QFile::encodeName(started).constData(), 0600), 0);
        EXPECT_EQ(mkfifo(QFile::encodeName(release).constData(), 0600), 0);
        origin.appendGlobalConfig("[uploadpack]\n\tpackObjectsHook = " + hook.toUtf8() + "\n");
    }

    ~HeldClone() override
    {
        // Lets a hook still waiting go; it finds nobody to write to.
        const int fd = ::open(QFile::encodeName(release).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    // Runs the event loop until the hook has started.
    void waitForHook()
    {
        QEventLoop loop;
        // Opening started for reading blocks until the hook opens it for writing, so it runs on a
        // thread while loop.exec keeps the main thread's events flowing. The read loop drains the
        // pipe until the hook closes it.
        std::thread reader([this, &loop] {
            const int fd = ::open(QFile::encodeName(started).constData(), O_RDONLY);
            char buffer[16];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
            // Queued so that quit runs on the loop's thread. If the reader finishes before exec
            // starts, the queued call waits in the event queue and ends the loop as soon as it
            // runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        reader.join();
    }
};

TEST_F(HeldClone, ACancelledCloneLeavesNoFolderBehind)
{
    const QString target = destination(QStringLiteral("cancelled"));
    const QUuid id = queue.enqueue(url, target);
    waitForHook();
    // The hook runs only after git has made the destination folder, so the folder is there to
    // check.
    ASSERT_TRUE(QFileInfo(target).isDir()) << "the clone has begun writing";

    // cancel drops the job from the list immediately. The finished task completes later, once the
    // process has stopped and the half-written folder has been removed.
    queue.cancel(id);
    EXPECT_TRUE(queue.jobs().isEmpty()) << "the job goes at once";
    waitForTask(queue.finished(id));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(manager.bookmarkForPath(target));
}

}  // namespace
