// The working-copy model on real repositories: its groups, the commit
// button, the amend prefill, the diff shown for the selection, and the
// actions, each checked against git afterwards.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Structure/GitUndoManager.h"
#include "Workspace/WorkingCopyViewModel.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Paths in the order the model lists them, so comparisons also check ordering.
QStringList pathsOf(const QList<StatusEntry>& entries)
{
    QStringList paths;
    for (const StatusEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

// A repository whose first commit holds a.txt, b.txt and c.txt, opened, with
// a working-copy model and an undo manager that follows its writes.
struct WorkingCopyFixture : ::testing::Test {
    TempRepo repo;
    std::shared_ptr<GitRepository> repository;
    GitUndoManager undo;
    std::unique_ptr<WorkingCopyViewModel> model;
    QList<PallixKitAction> reported;

    void SetUp() override
    {
        // Three files, each holding its own name, committed once with a subject and a body that
        // the amend test reads back.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            repo.writeFile(QString::fromLatin1(name), QByteArray(name) + "\n");
        repo.commit(QStringLiteral("Add three files\n\nWith a body."));
        open();
    }

    void open()
    {
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        // The undo manager follows the repository before the model is made, so the model's writes
        // are recorded.
        undo.follow(*repository);
        model = std::make_unique<WorkingCopyViewModel>(repository, &undo);
        // Only the action kind is kept, whether it succeeded or not.
        model->onAction = [this](PallixKitAction action, bool) { reported.append(action); };
        refresh();
    }

    void refresh() { waitForTask(model->refresh()); }
    QString git(const QStringList& arguments) const { return QString::fromUtf8(repo.git(arguments)).trimmed(); }
    std::optional<StatusEntry> entry(const QString& path) const
    {
        // Returns the first status entry with the path, or none.
        for (const StatusEntry& candidate : model->statusEntries()) {
            if (candidate.path == path)
                return candidate;
        }
        return std::nullopt;
    }
};

TEST_F(WorkingCopyFixture, AFileChangedOnBothSidesIsInBothGroupsAndOpensUnstaged)
{
    // a.txt gets a staged change plus a further unstaged one, and new.txt is untracked.
    repo.writeFile(QStringLiteral("a.txt"), "staged\n");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    repo.writeFile(QStringLiteral("a.txt"), "staged and then changed\n");
    repo.writeFile(QStringLiteral("new.txt"), "untracked\n");
    refresh();

    EXPECT_EQ(pathsOf(model->stagedFiles()), QStringList{QStringLiteral("a.txt")});
    // a.txt is in both groups; the untracked file counts as unstaged.
    EXPECT_EQ(pathsOf(model->unstagedFiles()), (QStringList{"a.txt", "new.txt"}));
    // Selecting without a side opens the unstaged diff for a file in both groups, and the diff has
    // finished loading when the task ends.
    waitForTask(model->select(*entry(QStringLiteral("a.txt"))));
    EXPECT_EQ(model->selectedSide(), DiffSide::unstaged);
    ASSERT_TRUE(model->currentDiff());
    EXPECT_EQ(model->currentDiff()->filePath, QStringLiteral("a.txt"));
    EXPECT_FALSE(model->isDiffLoading());
}

TEST_F(WorkingCopyFixture, AConflictedFileIsInNoOtherGroupBlocksCommittingAndShowsBothVersions)
{
    repo.makeConflictingBranches();
    // Run unchecked because the merge stops on the conflict with a non-zero exit.
    repo.gitUnchecked({QStringLiteral("merge"), QStringLiteral("side")});
    refresh();

    // The conflicted file appears only in its own group.
    EXPECT_EQ(pathsOf(model->conflictedFiles()), QStringList{QStringLiteral("f.txt")});
    EXPECT_TRUE(model->stagedFiles().isEmpty());
    EXPECT_TRUE(model->unstagedFiles().isEmpty());
    model->setCommitSubject(QStringLiteral("Merge side"));
    // A subject alone does not allow committing while a conflict remains; the operation context
    // names the merged branch as theirs.
    EXPECT_FALSE(model->canCommit());
    ASSERT_TRUE(model->operationContext());
    EXPECT_EQ(model->operationContext()->theirsLabel, QStringLiteral("side"));

    waitForTask(model->select(*entry(QStringLiteral("f.txt"))));
    // A conflicted file shows its two versions in place of a diff.
    EXPECT_FALSE(model->currentDiff());
    ASSERT_TRUE(model->conflictVersions());
    EXPECT_EQ(model->conflictVersions()->ours, std::optional<QString>(QStringLiteral("main\n")));
    EXPECT_EQ(model->conflictVersions()->theirs, std::optional<QString>(QStringLiteral("side\n")));

    // Taking theirs stages side's text (trimmed here by git()), empties the conflict group and
    // reports one resolve.
    waitForTask(model->resolveConflict(QStringLiteral("f.txt"), ConflictSide::theirs));
    EXPECT_EQ(git({QStringLiteral("show"), QStringLiteral(":f.txt")}), QStringLiteral("side"));
    EXPECT_TRUE(model->conflictedFiles().isEmpty());
    EXPECT_EQ(reported, QList<PallixKitAction>{PallixKitAction::resolveConflict});
}

// One commit-button state: how many of the three files to stage, whether amending, the subject
// typed, and the title and enablement expected.
struct ButtonCase {
    const char* name;
    int staged;
    bool amend;
    const char* subject;
    const char* title;
    bool canCommit;
};

void PrintTo(const ButtonCase& buttonCase, std::ostream* out)
{
    *out << buttonCase.name;
}

class CommitButton : public WorkingCopyFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CommitButton, TitleAndEnablement)
{
    const ButtonCase& button = GetParam();
    const QStringList files{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    // Stages the first `staged` files in order.
    for (int i = 0; i < button.staged; ++i) {
        repo.writeFile(files[i], "changed\n");
        repo.git({QStringLiteral("add"), files[i]});
    }
    // An unstaged file is always present; it never counts toward the title and never enables
    // committing.
    repo.writeFile(QStringLiteral("unstaged-only.txt"), "not staged\n");
    refresh();
    model->setCommitSubject(QString::fromUtf8(button.subject));
    waitForTask(model->setAmend(button.amend));
    EXPECT_EQ(model->commitButtonTitle(), QString::fromUtf8(button.title));
    EXPECT_EQ(model->canCommit(), button.canCommit);
}

// The title counts staged files, singular or plural. A blank subject disables committing though
// the title still counts. Amending is allowed with nothing staged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommitButton,
    ::testing::Values(ButtonCase{"nothingStaged", 0, false, "Subject", "Commit", false},
                      ButtonCase{"oneFile", 1, false, "Subject", "Commit 1 File", true},
                      ButtonCase{"threeFiles", 3, false, "Subject", "Commit 3 Files", true},
                      ButtonCase{"blankSubject", 1, false, " \n\t", "Commit 1 File", false},
                      ButtonCase{"amendNothingStaged", 0, true, "Subject", "Amend Commit", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingCopyFixture, AmendFillsAnEmptyComposerFromHeadAndTakesOnlyUneditedTextBack)
{
    // Turning amend on with an empty composer fills subject and body from HEAD's message.
    waitForTask(model->setAmend(true));
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Add three files"));
    EXPECT_EQ(model->commitBody(), QStringLiteral("With a body."));
    // Turning amend off removes the prefill when it was not edited.
    waitForTask(model->setAmend(false));
    EXPECT_EQ(model->commitSubject(), QString()) << "the prefill goes as it came";
    EXPECT_FALSE(model->amendPrefill());

    waitForTask(model->setAmend(true));
    // An edited subject stays when amend is turned off.
    model->setCommitSubject(QStringLiteral("Add three files, edited"));
    waitForTask(model->setAmend(false));
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Add three files, edited")) << "edits are kept";

    // A composer with typed text is not filled from HEAD, even when its body is empty.
    model->setCommitSubject(QStringLiteral("Typed first"));
    model->setCommitBody(QString());
    waitForTask(model->setAmend(true));
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Typed first"));
    EXPECT_EQ(model->commitBody(), QString());
}

TEST_F(WorkingCopyFixture, ACommitNeedsASubjectAndClearsTheComposerWhenMade)
{
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    waitForTask(model->stage({QStringLiteral("a.txt")}));
    const QString before = repo.head();
    // Without a subject, the commit is refused with this message and HEAD stays put.
    waitForTask(model->commit());
    EXPECT_EQ(model->errorMessage(), std::optional<QString>(QStringLiteral("Please enter a commit subject.")));
    EXPECT_EQ(repo.head(), before);

    model->dismissError();
    // Spaces around the subject and blank lines around the body are trimmed, and the message is
    // subject, a blank line, then body; git()'s trim drops the final newline of %B.
    model->setCommitSubject(QStringLiteral("  Change a  "));
    model->setCommitBody(QStringLiteral("\nBecause.\n"));
    waitForTask(model->commit());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
              QStringLiteral("Change a\n\nBecause."));
    // After the commit, the composer is cleared, nothing stays staged, both actions are reported,
    // and the commit can be undone under that name.
    EXPECT_EQ(model->commitSubject(), QString());
    EXPECT_EQ(model->commitBody(), QString());
    EXPECT_TRUE(model->stagedFiles().isEmpty());
    EXPECT_EQ(reported, (QList<PallixKitAction>{PallixKitAction::stage, PallixKitAction::commit}));
    EXPECT_EQ(undo.undoDescription(), std::optional<QString>(QStringLiteral("Commit")));
}

TEST_F(WorkingCopyFixture, StagingAndUnstagingTogetherIsOneUndoableAction)
{
    repo.writeFile(QStringLiteral("a.txt"), "to stage\n");
    repo.writeFile(QStringLiteral("b.txt"), "to unstage\n");
    repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    refresh();
    // One call stages a.txt and unstages b.txt as a single undo entry whose name counts both
    // files.
    waitForTask(model->stageAndUnstage({QStringLiteral("a.txt")}, {QStringLiteral("b.txt")}));
    EXPECT_EQ(pathsOf(model->stagedFiles()), QStringList{QStringLiteral("a.txt")});
    ASSERT_EQ(undo.undoStack().size(), 1);
    EXPECT_EQ(undo.undoDescription(), std::optional<QString>(QStringLiteral("Stage and Unstage 2 Files")));

    // Undo reverses both at once, so b.txt is the staged one again.
    waitForTask(undo.undo());
    refresh();
    EXPECT_EQ(pathsOf(model->stagedFiles()), QStringList{QStringLiteral("b.txt")});
}

TEST_F(WorkingCopyFixture, ConfirmingADiscardOfSeveralFilesIsOneRepositoryCall)
{
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    repo.writeFile(QStringLiteral("b.txt"), "changed\n");
    repo.writeFile(QStringLiteral("new.txt"), "untracked\n");
    refresh();
    QStringList writes;
    // Records each write's operation name as it starts.
    QObject::connect(&repository->writes(), &RepositoryWrites::writeStarted,
                     [&writes](quint64, const QString& operation) { writes.append(operation); });

    // Requesting only sets a pending discard; no write starts until it is confirmed, and
    // cancelling drops it.
    model->requestDiscard(model->unstagedFiles());
    ASSERT_TRUE(model->pendingDiscard());
    EXPECT_TRUE(writes.isEmpty()) << "nothing happens before the confirmation";
    model->cancelDiscard();
    EXPECT_FALSE(model->pendingDiscard());

    model->requestDiscard(model->unstagedFiles());
    // Confirming makes one discardChanges write for all three files, the untracked one included,
    // after which git reports a clean tree.
    waitForTask(model->confirmDiscard());
    EXPECT_EQ(writes, QStringList{QStringLiteral("discardChanges")});
    EXPECT_EQ(git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    EXPECT_TRUE(model->statusEntries().isEmpty());
    EXPECT_FALSE(model->pendingDiscard());
}

TEST_F(WorkingCopyFixture, AReloadThatKeepsAStatusShowsTheCachedDiffAtOnceAndOneThatChangesItShowsNothingStale)
{
    repo.writeFile(QStringLiteral("a.txt"), "first change\n");
    repo.writeFile(QStringLiteral("b.txt"), "b changed\n");
    refresh();
    waitForTask(model->select(*entry(QStringLiteral("a.txt"))));
    // The first diff of a.txt, kept to compare with later ones.
    const DiffResult firstDiff = *model->currentDiff();
    waitForTask(model->select(*entry(QStringLiteral("b.txt"))));

    // Same status, new content: the old diff shows at once, then the new one.
    repo.writeFile(QStringLiteral("a.txt"), "second change\n");
    refresh();
    // Not awaited, so the model can be checked between start and end: the earlier diff of a.txt is
    // shown while the new one loads.
    QCoro::Task<void> reselect = model->select(*entry(QStringLiteral("a.txt")));
    EXPECT_EQ(model->currentDiff(), std::optional<DiffResult>(firstDiff));
    EXPECT_TRUE(model->isDiffLoading());
    waitForTask(std::move(reselect));
    ASSERT_TRUE(model->currentDiff());
    // The loaded diff replaces the cached one.
    EXPECT_NE(*model->currentDiff(), firstDiff);

    // Staged meanwhile: its status changed, so nothing cached is shown.
    waitForTask(model->select(*entry(QStringLiteral("b.txt"))));
    // Staging a.txt changes its status, so on reselecting it no diff is shown until the new one
    // loads, neither a's old one nor b's.
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    repo.writeFile(QStringLiteral("a.txt"), "third change\n");
    refresh();
    QCoro::Task<void> again = model->select(*entry(QStringLiteral("a.txt")), DiffSide::unstaged);
    EXPECT_FALSE(model->currentDiff()) << "neither a's stale diff nor b's";
    waitForTask(std::move(again));
    ASSERT_TRUE(model->currentDiff());
    EXPECT_EQ(model->currentDiff()->filePath, QStringLiteral("a.txt"));
}

TEST_F(WorkingCopyFixture, ADiffForASelectionThatMovedOnIsDropped)
{
    repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
    repo.writeFile(QStringLiteral("b.txt"), "b changed\n");
    refresh();
    // Both selections start before either finishes; the first one's diff arrives for a selection
    // that has moved on and is dropped, leaving b.txt.
    QCoro::Task<void> first = model->select(*entry(QStringLiteral("a.txt")));
    QCoro::Task<void> second = model->select(*entry(QStringLiteral("b.txt")));
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    ASSERT_TRUE(model->currentDiff());
    EXPECT_EQ(model->currentDiff()->filePath, QStringLiteral("b.txt"));
    EXPECT_EQ(model->selectedPath(), std::optional<QString>(QStringLiteral("b.txt")));
}

TEST_F(WorkingCopyFixture, ClosingWhileARefreshRunsIsSafe)
{
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    // The refresh is left running while the model is destroyed; waiting for it afterwards must not
    // touch the model.
    QCoro::Task<void> running = model->refresh();
    model.reset();
    waitForTask(std::move(running));
    SUCCEED() << "no use of the closed model (checked under AddressSanitizer)";
}

}  // namespace
