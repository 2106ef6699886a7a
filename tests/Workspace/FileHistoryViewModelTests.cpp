// The file history model on a real repository: the cache of diffs, a late
// answer for a commit no longer chosen, and putting back or saving a version
// of a file that was renamed since.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Workspace/FileHistoryViewModel.h"
#include "support/HoldingGitRunner.h"
#include "support/TempRepo.h"

#include <QFile>
#include <QTemporaryDir>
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
    // One gate shared with the runner: opening it lets every held show run finish.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<HoldingGitRunner> runner;
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<FileHistoryViewModel> model;

    void SetUp() override
    {
        repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("Create a"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Create b"));
        repo.commitFile(QStringLiteral("a.txt"), "two\nthree\n", QStringLiteral("Change a"));
        // Only git runs of show are held, so load can list the history while diffs stay back.
        runner = std::make_shared<HoldingGitRunner>(repo.runner(), QStringLiteral("show"), gate);
        repository = waitForTask(GitRepository::open(repo.path(), runner));
        model = std::make_unique<FileHistoryViewModel>(repository, QStringLiteral("a.txt"));
        waitForTask(model->load());
    }

    // Gives (-1, -1) when no diff is shown, so a missing diff fails the comparison instead of
    // dereferencing an empty optional.
    std::pair<int, int> shownStats() const
    {
        const std::optional<DiffResult>& diff = model->fileDiff();
        return diff ? std::pair(diff->stats.additions, diff->stats.deletions) : std::pair(-1, -1);
    }
};

TEST_F(FileHistoryFixture, ReselectingShowsTheRememberedDiffAndALateAnswerDoesNotReplaceIt)
{
    // Only the two commits that touch a.txt are listed, newest first; the commit that creates
    // b.txt is left out.
    ASSERT_EQ(model->commits().size(), 2);
    const CommitInfo newest = model->commits()[0];
    const CommitInfo oldest = model->commits()[1];
    waitForTask(model->select(newest));
    // "one" becomes "two\nthree": 2 lines added and 1 removed.
    EXPECT_EQ(shownStats(), std::pair(2, 1));

    runner->holding = true;
    QCoro::Task<void> older = model->select(oldest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->heldCount() == 1; }, 30'000));
    EXPECT_TRUE(model->isLoadingDiff());

    // Back to the newest: shown from memory while git's answer for the oldest is held.
    waitForTask(model->select(newest));
    // The newest diff comes from memory: heldCount stays 1, so no new git run was started and
    // loading is already over.
    EXPECT_EQ(shownStats(), std::pair(2, 1));
    EXPECT_FALSE(model->isLoadingDiff());
    EXPECT_EQ(runner->heldCount(), 1);

    gate->open();
    waitForTask(std::move(older));
    // The held answer for the oldest arrives after the newest was chosen again; neither the
    // selection nor the shown diff moves.
    EXPECT_EQ(model->selectedCommit()->id, newest.id);
    EXPECT_EQ(shownStats(), std::pair(2, 1));
    EXPECT_FALSE(model->isLoadingDiff());

    // Choosing the oldest again shows its own change.
    runner->holding = false;
    waitForTask(model->select(oldest));
    // The oldest commit creates a.txt with the single line "one": 1 addition, 0 deletions.
    EXPECT_EQ(shownStats(), std::pair(1, 0));
}

// old.bin created with bytes a text reading would spoil, changed, renamed to
// new.bin with a further change, then changed once more by hand.
struct RenamedFileFixture : ::testing::Test {
    // The lengths are given because of the embedded NUL: "one\r\n" is 5 bytes, the NUL 1 and
    // "two\n" 4, which makes 10; third adds "three\n" for 16.
    static inline const QByteArray first = QByteArray("one\r\n\0two\n", 10);
    static inline const QByteArray second = QByteArray("one\r\n\0TWO\n", 10);
    static inline const QByteArray third = QByteArray("one\r\n\0TWO\nthree\n", 16);

    TempRepo repo;
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<FileHistoryViewModel> model;
    // Every onAction call in order, with whether it succeeded.
    QList<std::pair<PallixKitAction, bool>> actions;
    int repositoryChanges = 0;

    void SetUp() override
    {
        repo.commitFile(QStringLiteral("old.bin"), first, QStringLiteral("Create"));
        repo.commitFile(QStringLiteral("old.bin"), second, QStringLiteral("Change"));
        repo.git({QStringLiteral("mv"), QStringLiteral("old.bin"), QStringLiteral("new.bin")});
        repo.writeFile(QStringLiteral("new.bin"), third);
        repo.commit(QStringLiteral("Rename"));
        // A change left uncommitted, so a restore has to overwrite the working tree and an export
        // must leave it alone.
        repo.writeFile(QStringLiteral("new.bin"), "uncommitted\n");
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        model = std::make_unique<FileHistoryViewModel>(repository, QStringLiteral("new.bin"));
        model->onAction = [this](PallixKitAction action, bool succeeded) { actions.append({action, succeeded}); };
        model->onRepositoryChanged = [this]() -> QCoro::Task<void> {
            ++repositoryChanges;
            co_return;
        };
        waitForTask(model->load());
        // Three commits follow the file across the rename, newest first: [0] Rename holds third,
        // [1] Change holds second, [2] Create holds first.
        ASSERT_EQ(model->commits().size(), 3);
    }

    QByteArray onDisk(const QString& path) const
    {
        QFile file(path);
        // A missing file reads as "(missing)", so the comparison fails with a readable value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
};

TEST_F(RenamedFileFixture, RestoringPutsTheVersionOfThatCommitUnderTodaysName)
{
    const CommitInfo beforeRename = model->commits()[1];
    // Restores go in two steps; confirming after a cancel must do nothing, which the unchanged
    // file proves.
    model->requestRestore(beforeRename);
    EXPECT_EQ(model->pendingRestore()->id, beforeRename.id);
    model->cancelRestore();
    waitForTask(model->confirmRestore());
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), "uncommitted\n") << "a cancelled restore ran";

    model->requestRestore(beforeRename);
    waitForTask(model->confirmRestore());
    EXPECT_FALSE(model->pendingRestore());
    EXPECT_FALSE(model->isRestoring());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->restoredCommit()->id, beforeRename.id);
    // commits[1] was recorded as old.bin, yet its bytes land in new.bin, and old.bin is not
    // brought back.
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), second);
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("old.bin"))));
    // Exactly one action reported and one repository change, for the single confirmed restore.
    EXPECT_EQ(actions, (QList<std::pair<PallixKitAction, bool>>{{PallixKitAction::restoreFile, true}}));
    EXPECT_EQ(repositoryChanges, 1);

    // The newest commit's version is git's own restore of the file.
    model->requestRestore(model->commits()[0]);
    waitForTask(model->confirmRestore());
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), third);
    // The newest commit's bytes equal HEAD's, so with the uncommitted edit gone the working tree
    // is clean.
    EXPECT_EQ(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), "");
}

TEST_F(RenamedFileFixture, AFailedRestoreKeepsTheLastRestoredCommitAndSaysWhy)
{
    // commits[2] is Create, whose bytes are first; this becomes the restored commit that the
    // failure must keep.
    model->requestRestore(model->commits()[2]);
    waitForTask(model->confirmRestore());
    ASSERT_EQ(model->restoredCommit()->id, model->commits()[2].id);
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), first);

    // A commit git does not know.
    CommitInfo unknown = model->commits()[1];
    // A well-formed 40-character id that no object in the repository has.
    unknown.id = QStringLiteral("0123456789012345678901234567890123456789");
    model->requestRestore(unknown);
    waitForTask(model->confirmRestore());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith(QStringLiteral("Restore failed: "))) << model->errorMessage()->toStdString();
    // Longer than the prefix, so git's reason follows it.
    EXPECT_GT(model->errorMessage()->size(), QStringLiteral("Restore failed: ").size());
    EXPECT_EQ(model->restoredCommit()->id, model->commits()[2].id);
    EXPECT_FALSE(model->isRestoring());
    EXPECT_EQ(actions.last(), std::pair(PallixKitAction::restoreFile, false));
    // Still 1 from the successful restore: a failed restore reports its action but no repository
    // change, and leaves the file untouched.
    EXPECT_EQ(repositoryChanges, 1);
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), first);
}

TEST_F(RenamedFileFixture, ExportingWritesTheCommitsBytesOrSaysWhyNot)
{
    const QTemporaryDir target;
    const QString destination = target.filePath(QStringLiteral("saved.bin"));
    EXPECT_TRUE(waitForTask(model->exportFile(model->commits()[2], destination)));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(onDisk(destination), first);
    // Exporting to the same destination overwrites the earlier file with commits[0]'s bytes.
    waitForTask(model->exportFile(model->commits()[0], destination));
    EXPECT_EQ(onDisk(destination), third);
    // Nothing in the repository moved.
    EXPECT_EQ(onDisk(repo.filePath(QStringLiteral("new.bin"))), "uncommitted\n");

    // A missing folder makes exportFile return false and set the message.
    EXPECT_FALSE(
        waitForTask(model->exportFile(model->commits()[1], target.filePath(QStringLiteral("no/such/folder/x.bin")))));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith(QStringLiteral("Export failed: "))) << model->errorMessage()->toStdString();
    // Exports, failed or not, report no action.
    EXPECT_TRUE(actions.isEmpty());
    // A later save that works takes the failure's sentence away.
    EXPECT_TRUE(waitForTask(model->exportFile(model->commits()[1], destination)));
    EXPECT_FALSE(model->errorMessage());
}

}  // namespace
