// The file history model on a real repository: the cache of diffs, and a
// late answer for a commit no longer chosen.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Workspace/FileHistoryViewModel.h"
#include "support/HoldingGitRunner.h"
#include "support/TempRepo.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::Gate;
using pallix::test::HoldingGitRunner;
using pallix::test::TempRepo;

namespace {

// a.txt created, then b.txt, then a.txt changed; reads of diffs ("show")
// can be held back.
struct FileHistoryFixture : ::testing::Test {
    TempRepo repo;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<HoldingGitRunner> runner;
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<FileHistoryViewModel> model;

    void SetUp() override
    {
        repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("Create a"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Create b"));
        repo.commitFile(QStringLiteral("a.txt"), "two\nthree\n", QStringLiteral("Change a"));
        runner = std::make_shared<HoldingGitRunner>(repo.runner(), QStringLiteral("show"), gate);
        repository = waitForTask(GitRepository::open(repo.path(), runner));
        model = std::make_unique<FileHistoryViewModel>(repository, QStringLiteral("a.txt"));
        waitForTask(model->load());
    }

    std::pair<int, int> shownStats() const
    {
        const std::optional<DiffResult>& diff = model->fileDiff();
        return diff ? std::pair(diff->stats.additions, diff->stats.deletions) : std::pair(-1, -1);
    }
};

TEST_F(FileHistoryFixture, ReselectingShowsTheRememberedDiffAndALateAnswerDoesNotReplaceIt)
{
    ASSERT_EQ(model->commits().size(), 2);
    const CommitInfo newest = model->commits()[0];
    const CommitInfo oldest = model->commits()[1];
    waitForTask(model->select(newest));
    EXPECT_EQ(shownStats(), std::pair(2, 1));

    runner->holding = true;
    QCoro::Task<void> older = model->select(oldest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->heldCount() == 1; }, 30'000));
    EXPECT_TRUE(model->isLoadingDiff());

    // Back to the newest: shown from memory while git's answer for the oldest is held.
    waitForTask(model->select(newest));
    EXPECT_EQ(shownStats(), std::pair(2, 1));
    EXPECT_FALSE(model->isLoadingDiff());
    EXPECT_EQ(runner->heldCount(), 1);

    gate->open();
    waitForTask(std::move(older));
    EXPECT_EQ(model->selectedCommit()->id, newest.id);
    EXPECT_EQ(shownStats(), std::pair(2, 1));
    EXPECT_FALSE(model->isLoadingDiff());

    // Choosing the oldest again shows its own change.
    runner->holding = false;
    waitForTask(model->select(oldest));
    EXPECT_EQ(shownStats(), std::pair(1, 0));
}

}  // namespace
