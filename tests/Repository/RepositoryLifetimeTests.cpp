// Closing a repository while its operations run, stale refreshes, and the
// write path that every write takes.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "support/TempRepo.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Opens when told; what waits on it resumes then.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// A real runner that holds back the result of git runs whose first argument
// is `held` while the gate is shut: git has already run and read the
// repository, the caller just hears of it later.
class HoldingRunner : public GitRunner {
public:
    HoldingRunner(std::shared_ptr<LocalGitRunner> inner, QString held, std::shared_ptr<Gate> gate)
        : m_inner(std::move(inner)), m_held(std::move(held)), m_gate(std::move(gate))
    {
    }

    bool holding = false;

    QCoro::Task<ShellResult> run(GitInvocation invocation) override
    {
        const bool hold = holding && invocation.arguments.value(0) == m_held;
        const std::shared_ptr<Gate> gate = m_gate;
        ShellResult result = co_await m_inner->run(std::move(invocation));
        if (hold && !gate->isOpen())
            co_await qCoro(gate.get(), &Gate::opened);
        co_return result;
    }
    QCoro::Task<ShellResult> runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                          CancellationToken cancellation) override
    {
        return m_inner->runStreaming(std::move(invocation), std::move(onStderr), std::move(cancellation));
    }
    QString temporaryDirectory() const override { return m_inner->temporaryDirectory(); }
    QCoro::Task<std::optional<FileItemKind>> itemKind(QString path) override { return m_inner->itemKind(path); }
    QCoro::Task<QByteArray> contents(QString path) override { return m_inner->contents(path); }
    QCoro::Task<void> write(QByteArray data, QString path, bool executable) override
    {
        return m_inner->write(std::move(data), path, executable);
    }
    QCoro::Task<void> removeItem(QString path) override { return m_inner->removeItem(path); }
    QCoro::Task<void> createDirectory(QString path) override { return m_inner->createDirectory(path); }
    QCoro::Task<void> moveItem(QString from, QString to) override { return m_inner->moveItem(from, to); }
    QCoro::Task<QStringList> contentsOfDirectory(QString path) override
    {
        return m_inner->contentsOfDirectory(path);
    }
    QCoro::Task<void> trashItem(QString path) override { return m_inner->trashItem(path); }
    std::shared_ptr<GitRunner> withGitPath(const QString& gitPath) const override
    {
        return m_inner->withGitPath(gitPath);
    }

private:
    std::shared_ptr<LocalGitRunner> m_inner;
    QString m_held;
    std::shared_ptr<Gate> m_gate;
};

QString currentBranchOnDisk(const TempRepo& repo)
{
    return QString::fromUtf8(repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}))
        .trimmed();
}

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
    EXPECT_TRUE(waitForTask(std::move(status)).size() <= 1);
    EXPECT_TRUE(fixture.repo.git({QStringLiteral("stash"), QStringLiteral("list")}).contains("kept"));
}

TEST(RepositoryLifetime, ClosingWhileARefreshRunsPublishesNothing)
{
    TwoBranches fixture;
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_shared<HoldingRunner>(fixture.repo.runner(), QStringLiteral("symbolic-ref"), gate);
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), runner));
    runner->holding = true;
    QCoro::Task<void> refresh = repository->refreshState();
    repository.reset();
    gate->open();
    waitForTask(std::move(refresh));
}

TEST(RepositoryLifetime, AStaleRefreshIsDropped)
{
    TwoBranches fixture;
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_shared<HoldingRunner>(fixture.repo.runner(), QStringLiteral("symbolic-ref"), gate);
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), runner));

    // The first refresh reads "main" and is held back ...
    runner->holding = true;
    QCoro::Task<void> stale = repository->refreshState();
    runner->holding = false;
    // ... while the branch changes outside and a newer refresh publishes it.
    fixture.repo.checkout(QStringLiteral("feature"));
    waitForTask(repository->refreshState());
    ASSERT_EQ(repository->currentBranch()->name, QStringLiteral("feature"));

    QSignalSpy changes(repository.get(), &GitRepository::currentBranchChanged);
    gate->open();
    waitForTask(std::move(stale));
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("feature"));
    EXPECT_EQ(changes.count(), 0);
}

TEST(RepositoryWritePath, ReportsEveryWriteWithItsOutcome)
{
    TwoBranches fixture;
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(fixture.repo.path(), fixture.repo.runner()));
    QStringList seen;
    QObject::connect(&repository->writes(), &RepositoryWrites::writeStarted, repository.get(),
                     [&seen](quint64, const QString& operation) { seen << QStringLiteral("start ") + operation; });
    QObject::connect(&repository->writes(), &RepositoryWrites::writeFinished, repository.get(),
                     [&seen](quint64, const QString& operation, bool succeeded) {
                         seen << (succeeded ? QStringLiteral("done ") : QStringLiteral("failed ")) + operation;
                     });
    QSignalSpy busy(&repository->writes(), &RepositoryWrites::busyChanged);

    waitForTask(repository->branch().createBranch(QStringLiteral("topic"), std::nullopt, false, false));
    EXPECT_THROW(waitForTask(repository->branch().deleteBranch(QStringLiteral("no-such-branch"), false)), Error);
    // Reads are not writes.
    waitForTask(repository->branch().branches());

    EXPECT_EQ(seen, (QStringList{QStringLiteral("start createBranch"), QStringLiteral("done createBranch"),
                                 QStringLiteral("start deleteBranch"), QStringLiteral("failed deleteBranch")}));
    ASSERT_EQ(busy.count(), 4);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_FALSE(repository->writes().isBusy());
}

#include "RepositoryLifetimeTests.moc"
