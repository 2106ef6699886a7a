// Undo and redo of git actions: the two stacks, failures, and the actions
// recorded from the repository's write path, on real repositories.
#include "Core/Error.h"
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Structure/GitUndoManager.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// The error's description is what the manager shows as its message.
class CommandFailure : public Error {
public:
    QString description() const override { return QStringLiteral("The command failed."); }
};

QCoro::Task<void> succeeding()
{
    co_return;
}

QCoro::Task<void> failing()
{
    // The co_return makes this a coroutine, so the exception comes out when the task is awaited,
    // not when failing() is called.
    throw CommandFailure();
    co_return;
}

GitUndoManager::GitAction namedAction(const QString& name, bool undoFails = false, bool redoFails = false)
{
    GitUndoManager::GitAction action;
    action.description = name;
    // Each flag makes its direction use the throwing command instead of the succeeding one.
    action.undoCommand = undoFails ? GitUndoManager::Command(&failing) : GitUndoManager::Command(&succeeding);
    action.redoCommand = redoFails ? GitUndoManager::Command(&failing) : GitUndoManager::Command(&succeeding);
    return action;
}

QStringList descriptions(const QList<GitUndoManager::GitAction>& actions)
{
    QStringList names;
    for (const GitUndoManager::GitAction& action : actions)
        names.append(action.description);
    return names;
}

TEST(GitUndoStacks, RecordingAfterAnUndoDropsTheRedoHistory)
{
    GitUndoManager manager;
    int recorded = 0;
    manager.onActionRecorded = [&recorded](const GitUndoManager::GitAction&) { ++recorded; };
    manager.record(namedAction(QStringLiteral("A")));
    manager.record(namedAction(QStringLiteral("B")));
    // Undo takes B, the top of the undo stack, and puts it on the redo stack.
    waitForTask(manager.undo());
    EXPECT_EQ(descriptions(manager.redoStack()), QStringList{QStringLiteral("B")});
    EXPECT_EQ(manager.redoDescription(), std::optional<QString>(QStringLiteral("B")));

    // Recording C clears the redo stack. onActionRecorded fired for A, B and C, but not for the
    // undo.
    manager.record(namedAction(QStringLiteral("C")));
    EXPECT_EQ(descriptions(manager.undoStack()), (QStringList{"A", "C"}));
    EXPECT_TRUE(manager.redoStack().isEmpty());
    EXPECT_EQ(recorded, 3);
    EXPECT_EQ(manager.undoDescription(), std::optional<QString>(QStringLiteral("C")));
}

TEST(GitUndoStacks, NothingToUndoDoesNothing)
{
    GitUndoManager manager;
    // With both stacks empty, undo and redo finish without setting an error.
    waitForTask(manager.undo());
    waitForTask(manager.redo());
    EXPECT_FALSE(manager.errorMessage());
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
}

TEST(GitUndoStacks, AFailedCommandGoesBackOnItsStackAndIsReported)
{
    GitUndoManager manager;
    manager.record(namedAction(QStringLiteral("A")));
    manager.record(namedAction(QStringLiteral("B"), true, false));
    // The failure is rethrown from undo, and B stays on top of the undo stack rather than moving
    // to redo.
    EXPECT_THROW(waitForTask(manager.undo()), CommandFailure);
    EXPECT_EQ(descriptions(manager.undoStack()), (QStringList{"A", "B"}));
    EXPECT_TRUE(manager.redoStack().isEmpty());
    EXPECT_EQ(manager.errorTitle(), QStringLiteral("Couldn't Undo"));
    EXPECT_EQ(manager.errorMessage(), std::optional<QString>(QStringLiteral("The command failed.")));
    manager.dismissError();
    EXPECT_FALSE(manager.errorMessage());

    manager.record(namedAction(QStringLiteral("C"), false, true));
    // The undo stack is now A, B, C; undoing C succeeds and moves it to redo, so only the redo
    // fails.
    waitForTask(manager.undo());
    EXPECT_THROW(waitForTask(manager.redo()), CommandFailure);
    EXPECT_EQ(descriptions(manager.redoStack()), QStringList{QStringLiteral("C")});
    EXPECT_EQ(manager.errorTitle(), QStringLiteral("Couldn't Redo"));
}

// A repository with one commit ("a.txt", "b.txt") on main and a branch
// "topic" one commit ahead, opened, with an undo manager following its writes.
struct UndoFixture : ::testing::Test {
    TempRepo repo;
    QString first;
    QString topicTip;
    std::unique_ptr<GitRepository> repository;
    // manager is declared after repository, so it is destroyed first and does not outlive the
    // repository it follows.
    GitUndoManager manager;

    void SetUp() override
    {
        repo.writeFile(QStringLiteral("a.txt"), "a\n");
        repo.writeFile(QStringLiteral("b.txt"), "b\n");
        first = repo.commit(QStringLiteral("first"));
        repo.git({QStringLiteral("branch"), QStringLiteral("topic")});
        // t.txt is committed on topic while HEAD stays on main, as branchOnHead later confirms.
        topicTip = repo.commitFileOn(QStringLiteral("topic"), QStringLiteral("t.txt"), "t\n", QStringLiteral("topic"));
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        // Only writes made through the repository object are recorded; the setup used repo.git
        // directly, so the stacks start empty.
        manager.follow(*repository);
    }

    QString git(const QStringList& arguments) const { return QString::fromUtf8(repo.git(arguments)).trimmed(); }
    // Lists, one per line, the paths whose index content differs from HEAD.
    QString staged() const { return git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}); }
    QString branchOnHead() const
    {
        return git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")});
    }
};

TEST_F(UndoFixture, StagingIsRecordedOnceAndUndoneAndRedoneWithoutRecordingAgain)
{
    repo.writeFile(QStringLiteral("a.txt"), "a2\n");
    repo.writeFile(QStringLiteral("b.txt"), "b2\n");
    // Staging two files through the repository records one action named after its count.
    waitForTask(repository->workingTree().stage({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    ASSERT_EQ(descriptions(manager.undoStack()), QStringList{QStringLiteral("Stage 2 files")});

    waitForTask(manager.undo());
    EXPECT_EQ(staged(), QString());
    EXPECT_TRUE(manager.undoStack().isEmpty());
    EXPECT_EQ(descriptions(manager.redoStack()), QStringList{QStringLiteral("Stage 2 files")});

    // Redo stages both files again and moves the same action back to the undo stack, without
    // recording a second one.
    waitForTask(manager.redo());
    EXPECT_EQ(staged(), QStringLiteral("a.txt\nb.txt"));
    EXPECT_EQ(descriptions(manager.undoStack()), QStringList{QStringLiteral("Stage 2 files")});
    EXPECT_TRUE(manager.redoStack().isEmpty());
}

TEST_F(UndoFixture, CheckoutAndBranchDeletionAreUndone)
{
    waitForTask(repository->branch().checkout(QStringLiteral("topic")));
    EXPECT_EQ(manager.undoDescription(), std::optional<QString>(QStringLiteral("Checkout 'topic'")));
    // Undoing the checkout puts HEAD back on main.
    waitForTask(manager.undo());
    EXPECT_EQ(branchOnHead(), QStringLiteral("main"));

    waitForTask(repository->branch().deleteBranch(QStringLiteral("topic"), true));
    EXPECT_EQ(manager.undoDescription(), std::optional<QString>(QStringLiteral("Delete Branch 'topic'")));
    waitForTask(manager.undo());
    // Undoing the deletion recreates topic at its old tip.
    EXPECT_EQ(git({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/topic")}), topicTip);
    EXPECT_EQ(branchOnHead(), QStringLiteral("main")) << "the branch comes back without being checked out";
    EXPECT_TRUE(manager.undoStack().isEmpty());
    EXPECT_EQ(descriptions(manager.redoStack()), QStringList{QStringLiteral("Delete Branch 'topic'")})
        << "the deletion, a new action, dropped the checkout's redo";
}

TEST_F(UndoFixture, UndoingACommitTakesTheBranchBackAndKeepsItsChangesStaged)
{
    repo.writeFile(QStringLiteral("a.txt"), "a2\n");
    waitForTask(repository->workingTree().stage({QStringLiteral("a.txt")}));
    // The commit goes through the repository, so it is recorded under the name "Commit".
    const CommitInfo made = waitForTask(repository->history().commit(QStringLiteral("change a"), {}, false, false, false));
    EXPECT_EQ(manager.undoDescription(), std::optional<QString>(QStringLiteral("Commit")));

    // Undo moves HEAD back to the first commit and keeps a.txt's change staged rather than
    // dropping it.
    waitForTask(manager.undo());
    EXPECT_EQ(repo.head(), first);
    EXPECT_EQ(staged(), QStringLiteral("a.txt"));
    waitForTask(manager.redo());
    EXPECT_EQ(repo.head(), made.id);
}

TEST_F(UndoFixture, UndoingAHardResetWaitsUntilNoTrackedFileIsChanged)
{
    // Fast-forwarding moves main to topic's tip, so the hard reset to first moves the branch back
    // by one commit.
    repo.git({QStringLiteral("merge"), QStringLiteral("--ff-only"), QStringLiteral("topic")});
    waitForTask(repository->history().resetToCommit(first, ResetMode::hard));
    ASSERT_TRUE(manager.canUndo());

    // a.txt is tracked, so this edit is what makes the undo refuse to run.
    repo.writeFile(QStringLiteral("a.txt"), "edited\n");
    try {
        waitForTask(manager.undo());
        FAIL() << "the undo would have overwritten a.txt";
    } catch (const GitUndoManager::UndoError& error) {
        EXPECT_EQ(error.kind(), GitUndoManager::UndoError::Kind::dirtyWorkingTree);
    }
    EXPECT_EQ(repo.head(), first);
    // "git show :a.txt" prints the index copy, which shows the failed undo touched neither HEAD
    // nor the index.
    EXPECT_EQ(QString::fromUtf8(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")})), QStringLiteral("a\n"));
    EXPECT_EQ(manager.errorMessage(),
              std::optional<QString>(
                  QStringLiteral("Commit or stash your uncommitted changes first; undoing this would overwrite them.")));
    EXPECT_TRUE(manager.canUndo()) << "the action stays to be tried again";

    // Restoring a.txt clears the tracked change; the untracked file is left in place, and the undo
    // then brings HEAD back to topic's tip.
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
    repo.writeFile(QStringLiteral("new.txt"), "untracked files do not block it\n");
    waitForTask(manager.undo());
    EXPECT_EQ(repo.head(), topicTip);
}

}  // namespace
