// The Changes screen driven the way a user drives it, against a real
// repository; every case checks the repository with git afterwards.
#include "UI/WindowFixture.h"

#include "Structure/GitUndoManager.h"
#include "UI/Banner.h"
#include "UI/ChangesScreen.h"
#include "UI/CommitComposer.h"
#include "UI/DiffView.h"
#include "UI/FileListSection.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"
#include "Workspace/WorkingCopyViewModel.h"
#include "support/HoldingGitRunner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace pallix::test {

namespace {

using ui::DiffView;
using ui::FileListSection;

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int line = 1; line <= count; ++line)
        text += "line " + QByteArray::number(line) + "\n";
    return text;
}

class ChangesScreenTest : public WindowFixture {
protected:
    WorkingCopyViewModel& model() const { return workspace().workingCopy(); }
    DiffView& diff() const { return *screen().diffView(); }

    // Clicks the centre of the row for path; a negative rowOf means the file is not listed and
    // fails the test. Ctrl adds the row to the selection instead of replacing it.
    void clickRow(FileListSection* section, const QString& path, Qt::KeyboardModifiers modifiers = {}) const
    {
        const int row = section->model().rowOf(path);
        ASSERT_GE(row, 0) << qPrintable(path);
        QListView* list = section->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualRect(section->model().index(row)).center());
    }

    // Selects `path` in `section` and waits for its diff.
    void showDiffOf(FileListSection* section, const QString& path) const
    {
        clickRow(section, path);
        // The diff is loaded after the click, so this waits until the shown diff is for path, not
        // just until some diff is present.
        ASSERT_TRUE(waitUntil([&] { return diff().diff() && diff().diff()->filePath == path; }));
    }

    void clickDiffButton(int hunk, DiffView::HunkButton button) const
    {
        // Scrolls the hunk's header into view first; an empty button rect means the button is not
        // on screen and fails the test.
        diff().scrollToRow(diff().rows().headerRow(hunk));
        const QRect rect = diff().buttonRect(hunk, button);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(diff().viewport(), Qt::LeftButton, {}, rect.center());
    }

    void clickDiffLine(int hunk, int line, Qt::KeyboardModifiers modifiers = {}) const
    {
        // Maps a line index within the hunk's lines to its row in the view.
        const QRect rect = diff().rowRect(diff().rows().rowOf(hunk, line));
        QTest::mouseClick(diff().viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Polls for up to 30 seconds for a visible box named hunkDiscardConfirmation and returns null
    // on timeout; the QPointer becomes null once the box is deleted, which the discard test waits
    // on.
    QPointer<QMessageBox> waitForConfirmation() const
    {
        QPointer<QMessageBox> box;
        const bool shown = QTest::qWaitFor([&] {
            box = screen().findChild<QMessageBox*>(QStringLiteral("hunkDiscardConfirmation"));
            return box && box->isVisible();
        }, 30'000);
        return shown ? box : nullptr;
    }

    // Index against HEAD, that is the staged changes only.
    QString stagedDiff() const { return gitText({QStringLiteral("diff"), QStringLiteral("--cached")}); }
    QString stagedNames() const
    {
        // Trimmed so that one name compares without its trailing newline; several names stay
        // separated by newlines, e.g. "a.txt\nnew.txt".
        return gitText({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}).trimmed();
    }
};

TEST_F(ChangesScreenTest, SelectingAFileShowsItsDiffWithLineNumbers)
{
    repo.commitFile(QStringLiteral("f.txt"), numberedLines(10), QStringLiteral("base"));
    repo.commitFile(QStringLiteral("g.txt"), "g\n", QStringLiteral("g"));
    repo.writeFile(QStringLiteral("f.txt"), numberedLines(10).replace("line 5\n", "line five\n"));
    repo.writeFile(QStringLiteral("g.txt"), "g changed\n");
    openWindow();

    // g.txt is shown first, so the view has to switch to f.txt and the wait checks the file path,
    // not just that a diff exists.
    showDiffOf(screen().unstagedSection(), QStringLiteral("g.txt"));
    showDiffOf(screen().unstagedSection(), QStringLiteral("f.txt"));
    ASSERT_EQ(diff().rows().hunkCount(), 1);
    const HunkData& hunk = diff().diff()->hunks.first();
    const auto changed = std::find_if(hunk.lines.cbegin(), hunk.lines.cend(),
                                      [](const DiffLine& line) { return line.type == DiffLineType::deletion; });
    ASSERT_NE(changed, hunk.lines.cend());
    EXPECT_EQ(changed->content(), QStringLiteral("line 5"));
    EXPECT_EQ(changed->oldLineNumber, 5);
    EXPECT_EQ(diff().buttonAction(0, DiffView::HunkButton::primary), HunkAction::stageHunk);
    EXPECT_TRUE(diff().message().isEmpty());
    // Nothing was staged by looking.
    EXPECT_EQ(stagedNames(), QString());
    saveScreenshots(QStringLiteral("changes"));
    // A second screenshot taken on the repositories tab after the changes one.
    window->showRepositoriesTab();
    saveScreenshots(QStringLiteral("repositories"));
}

TEST_F(ChangesScreenTest, SpaceStagesTheSelectedFilesAndUnstagesThemAgain)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
    repo.writeFile(QStringLiteral("new.txt"), "new\n");
    openWindow();

    clickRow(screen().unstagedSection(), QStringLiteral("a.txt"));
    // Ctrl-click keeps a.txt selected and adds the untracked new.txt; one Space then stages both.
    clickRow(screen().unstagedSection(), QStringLiteral("new.txt"), Qt::ControlModifier);
    QTest::keyClick(screen().unstagedSection()->view(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model().stagedFiles().size() == 2; }));
    EXPECT_EQ(stagedNames(), QStringLiteral("a.txt\nnew.txt"));

    clickRow(screen().stagedSection(), QStringLiteral("new.txt"));
    // Space in the staged list unstages only its selection, new.txt, leaving a.txt staged.
    QTest::keyClick(screen().stagedSection()->view(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model().stagedFiles().size() == 1; }));
    EXPECT_EQ(stagedNames(), QStringLiteral("a.txt"));
}

TEST_F(ChangesScreenTest, AHunksStageButtonStagesThatHunkOnly)
{
    repo.commitFile(QStringLiteral("f.txt"), numberedLines(30), QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"),
                   numberedLines(30).replace("line 2\n", "line two\n").replace("line 25\n", "line twenty-five\n"));
    openWindow();
    showDiffOf(screen().unstagedSection(), QStringLiteral("f.txt"));
    ASSERT_EQ(diff().rows().hunkCount(), 2);

    clickDiffButton(1, DiffView::HunkButton::primary);
    ASSERT_TRUE(waitUntil([&] { return !model().stagedFiles().isEmpty(); }));
    const QString staged = stagedDiff();
    EXPECT_TRUE(staged.contains(QStringLiteral("+line twenty-five"))) << qPrintable(staged);
    EXPECT_FALSE(staged.contains(QStringLiteral("line two"))) << qPrintable(staged);
    EXPECT_TRUE(gitText({QStringLiteral("diff")}).contains(QStringLiteral("+line two")));
}

TEST_F(ChangesScreenTest, TwoChosenLinesAreStagedWithoutTheRest)
{
    repo.commitFile(QStringLiteral("f.txt"), "a\nb\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), "a\nb\none\ntwo\nthree\n");
    openWindow();
    showDiffOf(screen().unstagedSection(), QStringLiteral("f.txt"));
    const QList<DiffLine>& lines = diff().diff()->hunks.first().lines;
    const auto first = std::find_if(lines.cbegin(), lines.cend(),
                                    [](const DiffLine& line) { return line.raw == "one"; });
    ASSERT_NE(first, lines.cend());
    // The position of "one" among the hunk's lines is the line index clickDiffLine takes.
    const int index = int(first - lines.cbegin());

    clickDiffLine(0, index);
    // A shift-click extends the selection to "two", so the primary button switches from staging
    // the hunk to staging the chosen lines.
    clickDiffLine(0, index + 1, Qt::ShiftModifier);
    ASSERT_EQ(diff().selectedLines().size(), 2);
    EXPECT_EQ(diff().buttonAction(0, DiffView::HunkButton::primary), HunkAction::stageLines);
    saveScreenshots(QStringLiteral("lines-chosen"));
    clickDiffButton(0, DiffView::HunkButton::primary);

    ASSERT_TRUE(waitUntil([&] { return !model().stagedFiles().isEmpty(); }));
    // The index gets "one" and "two" but not "three", while the working file's size shows it still
    // holds all five lines.
    EXPECT_EQ(gitText({QStringLiteral("show"), QStringLiteral(":f.txt")}), QStringLiteral("a\nb\none\ntwo\n"));
    EXPECT_EQ(QFile(repo.filePath(QStringLiteral("f.txt"))).size(), qint64(QByteArray("a\nb\none\ntwo\nthree\n").size()));
}

TEST_F(ChangesScreenTest, DiscardingAHunkAsksFirstAndCanStopAsking)
{
    repo.commitFile(QStringLiteral("f.txt"), "keep\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), "keep\nthrow away\n");
    openWindow();
    showDiffOf(screen().unstagedSection(), QStringLiteral("f.txt"));

    clickDiffButton(0, DiffView::HunkButton::discard);
    QPointer<QMessageBox> box = waitForConfirmation();
    ASSERT_TRUE(box);
    // Cancel closes the box and drops the pending discard; the added line must still be in the
    // unstaged diff.
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !box && !model().pendingHunkDiscard(); }));
    EXPECT_TRUE(gitText({QStringLiteral("diff")}).contains(QStringLiteral("+throw away")));

    clickDiffButton(0, DiffView::HunkButton::discard);
    box = waitForConfirmation();
    ASSERT_TRUE(box);
    // Ticking the box's check box and discarding turns off the warning, as warnsOnHunkDiscard
    // shows afterwards.
    box->checkBox()->setChecked(true);
    // The discard button is found by its destructive role rather than by its text.
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            discard = button;
    }
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model().statusEntries().isEmpty(); }));
    EXPECT_EQ(gitText({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    EXPECT_FALSE(model().warnsOnHunkDiscard());
}

TEST_F(ChangesScreenTest, CtrlReturnCommitsAndTheToolbarUndoesIt)
{
    repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
    const QString base = repo.head();
    repo.writeFile(QStringLiteral("f.txt"), "two\n");
    repo.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    openWindow();

    QLineEdit* subject = screen().composer()->subjectField();
    // The button's label counts the staged files: one file here.
    EXPECT_EQ(screen().composer()->commitButton()->text(), QStringLiteral("Commit 1 File"));
    QTest::keyClicks(subject, QStringLiteral("Say two"));
    // Ctrl+Return in the subject field commits; afterwards the index is empty, HEAD has moved and
    // the subject field is cleared.
    QTest::keyClick(subject, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model().stagedFiles().isEmpty(); }));
    EXPECT_EQ(gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed(),
              QStringLiteral("Say two"));
    EXPECT_NE(repo.head(), base);
    EXPECT_TRUE(subject->text().isEmpty());

    QAction* undo = window->undoAction();
    // The undo action is enabled only after the commit is recorded, so it is awaited before its
    // tooltip is checked.
    ASSERT_TRUE(waitUntil([&] { return undo->isEnabled(); }));
    EXPECT_TRUE(undo->toolTip().startsWith(QStringLiteral("Undo "))) << qPrintable(undo->toolTip());
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("repositoryToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QTest::mouseClick(toolbar->widgetForAction(undo), Qt::LeftButton);
    // Undo moves HEAD back to the base commit and leaves the commit's change staged, so both
    // conditions are waited for together.
    ASSERT_TRUE(waitUntil([&] { return repo.head() == base && !model().stagedFiles().isEmpty(); }));
    // The commit's change is back in the index, as before committing.
    EXPECT_EQ(stagedNames(), QStringLiteral("f.txt"));
    EXPECT_EQ(gitText({QStringLiteral("show"), QStringLiteral(":f.txt")}), QStringLiteral("two\n"));
}

TEST_F(ChangesScreenTest, AmendFillsTheComposerFromTheLastCommitAndRewritesIt)
{
    repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
    repo.commitFile(QStringLiteral("f.txt"), "two\n", QStringLiteral("Say two"));
    const QString parent = gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}).trimmed();
    openWindow();
    ui::CommitComposer* composer = screen().composer();

    // Turning amend on loads the last commit's subject into the field and relabels the commit
    // button.
    QTest::mouseClick(composer->amendToggle(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->subjectField()->text() == QLatin1String("Say two"); }));
    EXPECT_EQ(composer->commitButton()->text(), QStringLiteral("Amend Commit"));
    EXPECT_TRUE(composer->commitButton()->isEnabled());
    // Selecting all first makes the typed text replace the old subject instead of adding to it.
    composer->subjectField()->selectAll();
    QTest::keyClicks(composer->subjectField(), QStringLiteral("Say two, amended"));
    QTest::mouseClick(composer->commitButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return !model().isAmend(); }));
    EXPECT_EQ(gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed(),
              QStringLiteral("Say two, amended"));
    // HEAD~1 is the same commit as before, so amending replaced the last commit rather than adding
    // one on top.
    EXPECT_EQ(gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}).trimmed(), parent);
    EXPECT_FALSE(composer->amendToggle()->isChecked());
}

TEST_F(ChangesScreenTest, UseTheirsResolvesAConflictWithTheIncomingSide)
{
    repo.makeConflictingBranches(QStringLiteral("f.txt"));
    // git merge exits non-zero when it stops on a conflict, which is the state this test wants.
    repo.gitUnchecked({QStringLiteral("merge"), QStringLiteral("side")});
    openWindow();
    EXPECT_TRUE(view().operationBanner()->isVisible());
    ASSERT_EQ(screen().conflictSection()->model().rowOf(QStringLiteral("f.txt")), 0);
    saveScreenshots(QStringLiteral("conflict"));

    clickRow(screen().conflictSection(), QStringLiteral("f.txt"));
    // Use theirs takes the incoming side's content, so the index ends with "side\n" and no
    // unmerged paths remain.
    QTest::mouseClick(screen().useTheirsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model().conflictedFiles().isEmpty(); }));
    EXPECT_EQ(gitText({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")}),
              QString());
    EXPECT_EQ(gitText({QStringLiteral("show"), QStringLiteral(":f.txt")}), QStringLiteral("side\n"));
}

TEST_F(ChangesScreenTest, TheWindowKeepsWorkingWhileGitRuns)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("a.txt"), "b\n");
    auto gate = std::make_shared<Gate>();
    // The runner holds back the answer to each "add" command until the gate opens.
    auto runner = std::make_shared<HoldingGitRunner>(repo.runner(), QStringLiteral("add"), gate);
    openWindow(runner);
    // Holding is turned on only after the window has opened, so it applies from this point on.
    runner->holding = true;

    clickRow(screen().unstagedSection(), QStringLiteral("a.txt"));
    QTest::keyClick(screen().unstagedSection()->view(), Qt::Key_Space);
    // git add has run; its answer is held back, and the window goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->heldCount() == 1; }, 60'000));
    bool timerFired = false;
    // A zero-delay timer fires only while the event loop runs, so its firing shows the window is
    // not blocked by the held git call.
    QTimer::singleShot(0, window.get(), [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 10'000));
    QTest::keyClicks(screen().composer()->subjectField(), QStringLiteral("typed meanwhile"));
    EXPECT_EQ(model().commitSubject(), QStringLiteral("typed meanwhile"));
    // The held add has not answered yet, so nothing is staged in the model.
    EXPECT_TRUE(model().stagedFiles().isEmpty());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return model().stagedFiles().size() == 1; }));
    EXPECT_EQ(stagedNames(), QStringLiteral("a.txt"));
}

TEST_F(ChangesScreenTest, AFailureShowsItsSentenceInADismissableBanner)
{
    repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
    openWindow();
    // No remote to push to: git refuses, and the tab says why.
    ASSERT_TRUE(window->pushAction()->isEnabled());
    // The repository has no remote, so the push fails and its message appears in the error banner,
    // matching the workspace's error text.
    window->pushAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return view().errorBanner()->isVisible(); }));
    EXPECT_FALSE(view().errorBanner()->text().isEmpty());
    EXPECT_EQ(view().errorBanner()->text(), workspace().errorMessageText());
    // The banner's dismiss control is taken as its first tool-button child; clicking it hides the
    // banner.
    auto* dismiss = view().errorBanner()->findChild<QToolButton*>();
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(view().errorBanner()->isVisible());
}

}  // namespace

}  // namespace pallix::test
