// The ref actions model on real repositories: names it refuses, the
// actions' effect checked with git, failures and what undo gets back.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Structure/GitUndoManager.h"
#include "Structure/RepositoryRefs.h"
#include "Workspace/RefActionsViewModel.h"
#include "support/TempRepo.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// A candidate branch name and the message expected for it; no message means the name is accepted.
struct NameCase {
    const char* name;
    std::optional<const char*> problem;
};

// Quoted so that names which are empty or all spaces can be told apart in test output.
void PrintTo(const NameCase& name, std::ostream* stream)
{
    *stream << '"' << name.name << '"';
}

class RefNameValidationTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RefNameValidationTest, GivesTheFirstReasonANameCantBeUsed)
{
    // Checked against the existing names main and feature/a.
    const std::optional<QString> problem = RefActionsViewModel::validateName(
        QString::fromUtf8(GetParam().name), {QStringLiteral("main"), QStringLiteral("feature/a")});
    const std::optional<QString> expected =
        GetParam().problem ? std::optional(QString::fromUtf8(*GetParam().problem)) : std::nullopt;
    EXPECT_EQ(problem, expected);
}

// An empty name asks for one, while all spaces reports spaces rather than emptiness. A taken name
// is quoted in the message. The check is case-sensitive, so Main is accepted, and feature/b is
// free even though feature/a exists.
INSTANTIATE_TEST_SUITE_P(
    Names, RefNameValidationTest,
    ::testing::Values(NameCase{"", "Enter a name."}, NameCase{"   ", "Names can’t contain spaces."},
                      NameCase{"new idea", "Names can’t contain spaces."},
                      NameCase{"main", "“main” already exists."}, NameCase{"feature/a", "“feature/a” already exists."},
                      NameCase{"feature/b", std::nullopt}, NameCase{"Main", std::nullopt}));

// A repository with main one commit ahead of the branch "topic", opened with
// its refs snapshot and an undo manager.
struct RefActionsFixture : ::testing::Test {
    TempRepo repo;
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<RepositoryRefs> refs;
    GitUndoManager undo;
    std::unique_ptr<RefActionsViewModel> model;
    QList<std::pair<PallixKitAction, bool>> reported;

    void SetUp() override
    {
        // topic is made at the base commit before the second commit lands on main, so main is one
        // commit ahead.
        repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
        repo.createBranch(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("f.txt"), "two\n", QStringLiteral("second"));
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        refs = std::make_unique<RepositoryRefs>(std::make_shared<GitRepositoryRefsSource>(*repository), false);
        waitForTask(refs->refresh());
        // The model is built with the refs snapshot by reference and the undo manager by address.
        model = std::make_unique<RefActionsViewModel>(repository, *refs, &undo);
        model->onAction = [this](PallixKitAction action, bool succeeded) { reported.append({action, succeeded}); };
    }

    void TearDown() override
    {
        // The model is released before the refs snapshot it was built with.
        model.reset();
        refs.reset();
    }

    // Trims git's output, dropping its final newline.
    QString git(const QStringList& arguments) const { return QString::fromUtf8(repo.git(arguments)).trimmed(); }
    QString currentBranch() const
    {
        return git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")});
    }
};

TEST_F(RefActionsFixture, CheckoutMovesHeadAndUndoComesBack)
{
    waitForTask(model->checkout(QStringLiteral("topic")));
    EXPECT_EQ(currentBranch(), QStringLiteral("topic"));
    // One success is reported, the refs snapshot follows HEAD, and the action is on the undo stack
    // under its own name.
    ASSERT_EQ(reported, (QList<std::pair<PallixKitAction, bool>>{{PallixKitAction::checkout, true}}));
    EXPECT_EQ(refs->currentBranch()->name, QStringLiteral("topic"));
    ASSERT_EQ(undo.undoDescription(), QStringLiteral("Checkout 'topic'"));

    waitForTask(undo.undo());
    EXPECT_EQ(currentBranch(), QStringLiteral("main"));
}

TEST_F(RefActionsFixture, DeletingAnUnmergedBranchWithForceCanBeUndone)
{
    const QString tip = git({QStringLiteral("rev-parse"), QStringLiteral("topic")});
    // Checking out topic first, because git will not delete the branch that is checked out; main's
    // extra commit is not in topic, so deleting main needs the force flag.
    waitForTask(model->checkout(QStringLiteral("topic")));
    waitForTask(model->deleteBranch(QStringLiteral("main"), true));
    EXPECT_TRUE(git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("main")}).isEmpty());
    EXPECT_FALSE(model->errorMessage());

    // Undo brings main back.
    waitForTask(undo.undo());
    EXPECT_FALSE(git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("main")}).isEmpty());
}

TEST_F(RefActionsFixture, CreateRenameTagMergeAndStashChangeTheRepositoryAsGitWould)
{
    // Creating a branch does not switch to it.
    waitForTask(model->createBranch(QStringLiteral("side"), QStringLiteral("topic")));
    EXPECT_EQ(git({QStringLiteral("rev-parse"), QStringLiteral("side")}),
              git({QStringLiteral("rev-parse"), QStringLiteral("topic")}));
    EXPECT_EQ(currentBranch(), QStringLiteral("main"));
    waitForTask(model->renameBranch(QStringLiteral("side"), QStringLiteral("renamed")));
    EXPECT_TRUE(git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("side")}).isEmpty());
    waitForTask(model->createTag(QStringLiteral("v1"), QStringLiteral("renamed")));
    EXPECT_EQ(git({QStringLiteral("rev-parse"), QStringLiteral("v1^{commit}")}),
              git({QStringLiteral("rev-parse"), QStringLiteral("renamed")}));

    waitForTask(model->checkout(QStringLiteral("renamed")));
    // topic's commit is an ancestor of main, so merging main fast-forwards renamed to main's
    // commit.
    waitForTask(model->mergeIntoCurrent(QStringLiteral("main")));
    EXPECT_EQ(git({QStringLiteral("rev-parse"), QStringLiteral("renamed")}),
              git({QStringLiteral("rev-parse"), QStringLiteral("main")}));

    repo.writeFile(QStringLiteral("f.txt"), "stashed\n");
    repo.stash(QStringLiteral("keep this"));
    waitForTask(model->refreshStashes());
    ASSERT_EQ(model->stashes().size(), 1);
    // Applying with true brings back the stashed text and leaves the stash list empty.
    waitForTask(model->applyStash(0, true));
    QFile file(repo.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "stashed\n");
    EXPECT_TRUE(model->stashes().isEmpty());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(RefActionsFixture, AFailureKeepsItsSentenceAndIsReportedAsFailed)
{
    // Deleting a branch that does not exist fails: the message is kept, no activity remains, one
    // failure is reported, and nothing is added to undo.
    waitForTask(model->deleteBranch(QStringLiteral("no-such-branch"), false));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->errorMessage()->isEmpty());
    EXPECT_FALSE(model->activity());
    EXPECT_EQ(reported, (QList<std::pair<PallixKitAction, bool>>{{PallixKitAction::branchDelete, false}}));
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace
