// The branch comparison model on a real repository: a file's diff that
// arrives after another file was chosen does not replace that file's.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Workspace/BranchComparisonViewModel.h"
#include "support/HoldingGitRunner.h"
#include "support/TempRepo.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::Gate;
using pallix::test::HoldingGitRunner;
using pallix::test::TempRepo;

TEST(BranchComparisonViewModel, ALateDiffOfAnEarlierChoiceIsDropped)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Base"));
    repo.createBranch(QStringLiteral("feature"));
    repo.checkout(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("a.txt"), "a\nmore\n", QStringLiteral("Grow a"));
    repo.commitFile(QStringLiteral("b.txt"), "b\nb\nb\n", QStringLiteral("Add b"));
    repo.checkout(QStringLiteral("main"));
    // While holding is set, diff runs through this runner wait at the gate; heldCount tells how
    // many are waiting.
    const auto gate = std::make_shared<Gate>();
    const auto runner = std::make_shared<HoldingGitRunner>(repo.runner(), QStringLiteral("diff"), gate);
    const std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), runner));
    BranchComparisonViewModel model(repository);
    waitForTask(model.compare(QStringLiteral("main"), QStringLiteral("feature")));
    ASSERT_TRUE(model.comparison());
    ASSERT_EQ(model.comparison()->files.size(), 2);

    // Holding is on only until a.txt's diff is caught, so the diff for b.txt runs straight
    // through.
    runner->holding = true;
    QCoro::Task<void> first = model.selectFile(QStringLiteral("a.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->heldCount() == 1; }, 30'000));
    runner->holding = false;
    waitForTask(model.selectFile(QStringLiteral("b.txt")));
    ASSERT_TRUE(model.fileDiff());
    EXPECT_EQ(model.fileDiff()->filePath, QStringLiteral("b.txt"));

    // Opening the gate lets a.txt's answer arrive after b.txt was chosen and shown.
    gate->open();
    waitForTask(std::move(first));
    EXPECT_EQ(model.selectedFile(), QStringLiteral("b.txt"));
    ASSERT_TRUE(model.fileDiff());
    EXPECT_EQ(model.fileDiff()->filePath, QStringLiteral("b.txt"));
    // b.txt was added as "b\nb\nb\n", so its diff counts 3 additions; a.txt's diff would count 1,
    // which shows that the late answer was dropped.
    EXPECT_EQ(model.fileDiff()->stats.additions, 3);
    EXPECT_FALSE(model.isLoadingDiff());
}
