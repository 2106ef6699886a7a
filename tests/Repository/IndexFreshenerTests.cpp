// The index refresh after a slow status: it runs once and writes the stat
// data, and it leaves a repository alone whose index another git holds.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Repository/IndexFreshener.h"
#include "support/TempRepo.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utime.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Every status counts as slow while a test of the refresh runs.
struct AnyStatusIsSlow : ::testing::Test {
    void SetUp() override { IndexFreshener::setStaleCost(std::chrono::milliseconds(0)); }
    void TearDown() override { IndexFreshener::setStaleCost(std::chrono::hours(24)); }
};

// Files whose timestamps moved but whose content did not: git's index no
// longer vouches for them until it is refreshed.
void touchAll(const TempRepo& repo, const QStringList& names)
{
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(repo.filePath(name));
        utimbuf times{1'000'000'000, 1'000'000'000};
        ::utime(path.constData(), &times);
    }
}

// Whether the index's stat data for `name` matches the file: git's own
// diff-files reports a file whose stat data is stale, without reading it.
bool statIsFresh(const TempRepo& repo, const QString& name)
{
    const ProcessRunner::Output output = repo.gitUnchecked({QStringLiteral("diff-files"), QStringLiteral("--name-only")});
    return !QString::fromUtf8(output.stdoutData).split(QLatin1Char('\n')).contains(name);
}

TEST_F(AnyStatusIsSlow, RefreshesTheIndexOnceAfterASlowStatus)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("a"));
    touchAll(repo, {QStringLiteral("a.txt")});
    ASSERT_FALSE(statIsFresh(repo, QStringLiteral("a.txt")));

    const std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    QStringList writes;
    QObject::connect(&repository->writes(), &RepositoryWrites::writeStarted,
                     [&writes](quint64, const QString& operation) { writes.append(operation); });
    EXPECT_TRUE(waitForTask(repository->workingTree().status()).isEmpty());
    waitForTask(repository->workingTree().indexRefreshSettled());
    EXPECT_TRUE(statIsFresh(repo, QStringLiteral("a.txt")));
    EXPECT_EQ(writes, QStringList{QStringLiteral("refreshIndex")}) << "known as our own write";

    waitForTask(repository->workingTree().status());
    waitForTask(repository->workingTree().indexRefreshSettled());
    EXPECT_EQ(writes.size(), 1) << "once per open repository";
}

TEST_F(AnyStatusIsSlow, LeavesAnIndexThatAnotherGitHoldsAlone)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("a"));
    touchAll(repo, {QStringLiteral("a.txt")});
    const QString lock = repo.filePath(QStringLiteral(".git/index.lock"));
    QFile held(lock);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.close();

    const std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    waitForTask(repository->workingTree().status());
    waitForTask(repository->workingTree().indexRefreshSettled());
    EXPECT_TRUE(QFileInfo::exists(lock)) << "the other git's lock stays";
    QFile::remove(lock);
    EXPECT_FALSE(statIsFresh(repo, QStringLiteral("a.txt")));
}

}  // namespace
