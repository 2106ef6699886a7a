// Closing a repository while its operations run, stale refreshes, and the
// write path that every write takes.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "support/HoldingGitRunner.h"
#include "support/TempRepo.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::Gate;
using pallix::test::HoldingGitRunner;
using pallix::test::TempRepo;

namespace {

// Asks git for HEAD's branch directly, not GitRepository's cached state, so the result shows what
// actually happened on disk.
QString currentBranchOnDisk(const TempRepo& repo)
{
    return QString::fromUtf8(repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}))
        .trimmed();
}

// One commit plus a second branch named "feature", so there is a branch to check out and a branch
// change to observe.
struct TwoBranches {
    TempRepo repo;
    TwoBranches()
    {
        repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
        repo.createBranch(QStringLiteral("feature"));
    }
};

}  // namespace

// Each operation is started, the repository destroyed while git runs, and the
// operation then awaited: it must finish on what it kept alive (AddressSanitizer
// reports any use of the freed repository) and still do its work.
TEST(RepositoryLifetime, ClosingWhileAnOperationRunsLetsItFinish)
{
    TwoBranches fixture;
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), fixture.repo.runner()));
    // QCoro tasks start at once, so the checkout is already running git when the repository is
    // destroyed on the next line.
    QCoro::Task<void> checkout = repository->branch().checkout(QStringLiteral("feature"));
    repository.reset();
    waitForTask(std::move(checkout));
    EXPECT_EQ(currentBranchOnDisk(fixture.repo), QStringLiteral("feature"));

    repository = waitForTask(GitRepository::open(fixture.repo.path(), fixture.repo.runner()));
    fixture.repo.writeFile(QStringLiteral("b.txt"), "new\n");
    QCoro::Task<void> stash = repository->stash().stashCreate(QStringLiteral("kept"), true, {});
    QCoro::Task<QList<StatusEntry>> status = repository->workingTree().status();
    repository.reset();
    waitForTask(std::move(stash));
    // The status may or may not see b.txt, depending on whether the stash has taken it yet, so up
    // to one entry is accepted.
    EXPECT_TRUE(waitForTask(std::move(status)).size() <= 1);
    // The stash list shows that the stash finished its work even though its repository had already
    // been destroyed.
    EXPECT_TRUE(fixture.repo.git({QStringLiteral("stash"), QStringLiteral("list")}).contains("kept"));
}

TEST(RepositoryLifetime, ClosingWhileARefreshRunsPublishesNothing)
{
    TwoBranches fixture;
    auto gate = std::make_shared<Gate>();
    // The wrapper passes runs through to the real runner, but while `holding` is set a "rev-parse"
    // run waits until the gate opens.
    auto runner = std::make_shared<HoldingGitRunner>(fixture.repo.runner(), QStringLiteral("rev-parse"), gate);
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), runner));
    runner->holding = true;
    QCoro::Task<void> refresh = repository->refreshState();
    // The refresh is parked at the gate while its repository is destroyed. Opening the gate lets
    // it resume, and it must finish without touching the freed object.
    repository.reset();
    gate->open();
    waitForTask(std::move(refresh));
}

TEST(RepositoryLifetime, AStaleRefreshIsDropped)
{
    TwoBranches fixture;
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_shared<HoldingGitRunner>(fixture.repo.runner(), QStringLiteral("rev-parse"), gate);
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), runner));

    // The first refresh reads "main" and is held back ...
    runner->holding = true;
    // `holding` is cleared straight after this call, so only this refresh's rev-parse waits; the
    // newer refresh below runs straight through.
    QCoro::Task<void> stale = repository->refreshState();
    runner->holding = false;
    // ... while the branch changes outside and a newer refresh publishes it.
    fixture.repo.checkout(QStringLiteral("feature"));
    waitForTask(repository->refreshState());
    ASSERT_EQ(repository->currentBranch()->name, QStringLiteral("feature"));

    // The spy starts after "feature" is already published, so any signal it counts can only come
    // from the stale refresh.
    QSignalSpy changes(repository.get(), &GitRepository::currentBranchChanged);
    gate->open();
    waitForTask(std::move(stale));
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("feature"));
    // No signal at all: the stale result is discarded, not published and then corrected.
    EXPECT_EQ(changes.count(), 0);
}

TEST(RepositoryWritePath, ReportsEveryWriteWithItsOutcome)
{
    TwoBranches fixture;
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), fixture.repo.runner()));
    QStringList seen;
    // The repository is the context object, so these connections go away with it. `seen` records
    // each start and outcome in the order they occur.
    QObject::connect(&repository->writes(), &RepositoryWrites::writeStarted, repository.get(),
                     [&seen](quint64, const QString& operation) { seen << QStringLiteral("start ") + operation; });
    QObject::connect(&repository->writes(), &RepositoryWrites::writeFinished, repository.get(),
                     [&seen](quint64, const QString& operation, bool succeeded) {
                         seen << (succeeded ? QStringLiteral("done ") : QStringLiteral("failed ")) + operation;
                     });
    QSignalSpy busy(&repository->writes(), &RepositoryWrites::busyChanged);

    waitForTask(repository->branch().createBranch(QStringLiteral("topic"), std::nullopt, false, false));
    // Deleting a branch that does not exist throws Error, and the write path still reports that
    // write, as failed.
    EXPECT_THROW(waitForTask(repository->branch().deleteBranch(QStringLiteral("no-such-branch"), false)), Error);
    // Reads are not writes.
    waitForTask(repository->branch().branches());

    EXPECT_EQ(seen, (QStringList{QStringLiteral("start createBranch"), QStringLiteral("done createBranch"),
                                 QStringLiteral("start deleteBranch"), QStringLiteral("failed deleteBranch")}));
    // Four busyChanged signals: each of the two writes sets busy and then clears it, and the read
    // adds none.
    ASSERT_EQ(busy.count(), 4);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_FALSE(repository->writes().isBusy());
}

