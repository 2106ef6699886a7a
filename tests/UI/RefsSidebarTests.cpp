// The sidebar's branches, remotes, tags and stashes, driven like a user
// would, each action checked with git afterwards.
#include "UI/WindowFixture.h"

#include "Structure/GitUndoManager.h"
#include "UI/Banner.h"
#include "UI/RefsSidebar.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace pallix::test {

namespace {

using Kind = ui::RefsSidebar::Kind;

// SetUp builds a repository with two feature branches, a remote, one unpushed commit on main, a
// tag and a stash, then opens the window and waits for the stash row so no test starts before the
// sidebar lists it.
class RefsSidebarTest : public WindowFixture {
protected:
    void SetUp() override
    {
        repo.commitFile(QStringLiteral("f.txt"), "one\n", QStringLiteral("base"));
        // The remote is added before the "ahead of origin" commit, which is what the ↑1 on main in
        // the first test expects.
        repo.addRemote();
        repo.createBranch(QStringLiteral("feature/login"));
        repo.createBranch(QStringLiteral("feature/search"));
        repo.commitFile(QStringLiteral("f.txt"), "two\n", QStringLiteral("ahead of origin"));
        repo.tag(QStringLiteral("v1.0"));
        // Writing and then stashing the file leaves the work tree as committed while stash@{0}
        // holds "stashed".
        repo.writeFile(QStringLiteral("f.txt"), "stashed\n");
        repo.stash(QStringLiteral("half-done idea"));
        openWindow();
        ASSERT_NE(sidebar(), nullptr);
        // waitUntil polls the condition, so this waits for the sidebar to show the stash rather
        // than assuming it is already filled.
        ASSERT_TRUE(waitUntil([this] { return sidebar()->findRef(Kind::stash, QStringLiteral("stash@{0}")); }));
    }

    ui::RefsSidebar* sidebar() const { return view().refsSidebar(); }

    // rev-parse --abbrev-ref HEAD prints the short branch name, e.g. "feature/login" after a
    // checkout; trimmed() drops the newline.
    QString currentBranch() const
    {
        return gitText({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}).trimmed();
    }

    // Triggers the entry of the row's context menu whose text starts so.
    void chooseFromMenu(Kind kind, const QString& ref, const QString& entry) const
    {
        // A failed ASSERT in this void helper records the failure and returns from the helper
        // only; the calling test carries on.
        QTreeWidgetItem* item = sidebar()->findRef(kind, ref);
        ASSERT_NE(item, nullptr) << ref.toStdString();
        QMenu menu;
        // The menu is filled by the sidebar's own fillMenu and never shown; its actions are
        // triggered directly.
        sidebar()->fillMenu(menu, item);
        for (QAction* action : menu.actions()) {
            // A prefix match lets callers pass "Delete…" or "Create Tag…" without repeating the
            // rest of a label.
            if (action->text().startsWith(entry)) {
                // A matching but disabled entry fails the test instead of being triggered.
                ASSERT_TRUE(action->isEnabled());
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << entry.toStdString();
    }

    // Returns the first visible dialog of that type and object name among the window's children,
    // skipping hidden ones, or nullptr when none is shown.
    template <typename Dialog>
    Dialog* shownDialog(const QString& objectName) const
    {
        for (Dialog* dialog : window->findChildren<Dialog*>(objectName)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

TEST_F(RefsSidebarTest, ShowsBranchFoldersTheCurrentBranchRemotesTagsAndStashes)
{
    QTreeWidgetItem* main = sidebar()->findRef(Kind::localBranch, QStringLiteral("main"));
    QTreeWidgetItem* login = sidebar()->findRef(Kind::localBranch, QStringLiteral("feature/login"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(login, nullptr);
    // Bold marks the checked-out branch: main is bold and feature/login is not.
    EXPECT_TRUE(main->font(0).bold());
    EXPECT_FALSE(login->font(0).bold());
    // Column 1 shows "↑1" because main has one commit, "ahead of origin", that origin/main lacks.
    EXPECT_EQ(main->text(1), QStringLiteral("↑1"));
    // Names are split at '/': "feature/login" shows as "login" under a "feature" folder that holds
    // both feature branches.
    EXPECT_EQ(login->text(0), QStringLiteral("login"));
    EXPECT_EQ(login->parent()->text(0), QStringLiteral("feature"));
    EXPECT_EQ(login->parent()->childCount(), 2);
    EXPECT_NE(sidebar()->findRef(Kind::remoteBranch, QStringLiteral("origin/main")), nullptr);
    EXPECT_NE(sidebar()->findRef(Kind::tag, QStringLiteral("v1.0")), nullptr);
    EXPECT_TRUE(sidebar()->findRef(Kind::stash, QStringLiteral("stash@{0}"))->text(0).contains(
        QStringLiteral("half-done idea")));
}

TEST_F(RefsSidebarTest, DoubleClickChecksTheBranchOutAndUndoCanTakeItBack)
{
    QTreeWidgetItem* login = sidebar()->findRef(Kind::localBranch, QStringLiteral("feature/login"));
    sidebar()->scrollToItem(login);
    const QPoint centre = sidebar()->visualItemRect(login).center();
    // A double-click is a press, a release and the second press.
    QTest::mouseClick(sidebar()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(sidebar()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);

    // Checkout runs asynchronously, so git is polled; on failure the error banner's text is
    // printed.
    ASSERT_TRUE(waitUntil([this] { return currentBranch() == QStringLiteral("feature/login"); }))
        << view().errorBanner()->text().toStdString();
    // The bold font moves only after the sidebar is refilled, so this waits on a fresh lookup of
    // the row.
    ASSERT_TRUE(waitUntil([this] {
        QTreeWidgetItem* item = sidebar()->findRef(Kind::localBranch, QStringLiteral("feature/login"));
        return item && item->font(0).bold();
    }));
    EXPECT_FALSE(sidebar()->findRef(Kind::localBranch, QStringLiteral("main"))->font(0).bold());
    // The checkout must also leave one undoable step with the description "Checkout
    // 'feature/login'".
    ASSERT_TRUE(workspace().undoManager().canUndo());
    EXPECT_EQ(workspace().undoManager().undoDescription().value_or(QString()),
              QStringLiteral("Checkout 'feature/login'"));
}

TEST_F(RefsSidebarTest, DeletingABranchAsksFirst)
{
    chooseFromMenu(Kind::localBranch, QStringLiteral("feature/search"), QStringLiteral("Delete…"));
    auto* question = shownDialog<QMessageBox>(QStringLiteral("refConfirmation"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Delete the branch “feature/search”?"));
    // Cancel must leave the branch alone; git branch --list prints nothing only when the branch is
    // gone.
    question->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(gitText({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("feature/search")})
                     .isEmpty());

    chooseFromMenu(Kind::localBranch, QStringLiteral("feature/search"), QStringLiteral("Delete…"));
    question = shownDialog<QMessageBox>(QStringLiteral("refConfirmation"));
    ASSERT_NE(question, nullptr);
    // The confirming button is found by its label "Delete Branch" among the message box's buttons.
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == QStringLiteral("Delete Branch"))
            button->click();
    }
    ASSERT_TRUE(waitUntil([this] {
        return gitText({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("feature/search")})
            .isEmpty();
    }));
    // The sidebar row disappears after git drops the branch, so this waits on the lookup returning
    // nullptr.
    EXPECT_TRUE(waitUntil([this] { return !sidebar()->findRef(Kind::localBranch, QStringLiteral("feature/search")); }));
}

TEST_F(RefsSidebarTest, CreatingATagRefusesANameWithSpacesAndTagsTheBranch)
{
    chooseFromMenu(Kind::localBranch, QStringLiteral("feature/login"), QStringLiteral("Create Tag…"));
    auto* dialog = shownDialog<QInputDialog>(QStringLiteral("refNameDialog"));
    ASSERT_NE(dialog, nullptr);
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // A name with a space disables OK and adds the reason to the dialog's label.
    dialog->setTextValue(QStringLiteral("release one"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("Names can’t contain spaces.")));
    // "v1.0" already exists as a tag from SetUp, so OK stays disabled for it too.
    dialog->setTextValue(QStringLiteral("v1.0"));
    EXPECT_FALSE(ok->isEnabled());
    dialog->setTextValue(QStringLiteral("v0.9"));
    ASSERT_TRUE(ok->isEnabled());
    ok->click();

    ASSERT_TRUE(waitUntil([this] { return sidebar()->findRef(Kind::tag, QStringLiteral("v0.9")); }));
    // v0.9^{commit} peels the tag to its commit, so this holds for lightweight or annotated tags
    // and proves it points at feature/login, not at main one commit ahead.
    EXPECT_EQ(gitText({QStringLiteral("rev-parse"), QStringLiteral("v0.9^{commit}")}),
              gitText({QStringLiteral("rev-parse"), QStringLiteral("feature/login")}));
}

TEST_F(RefsSidebarTest, Screenshot)
{
    // Saves images of the window as SetUp leaves it, under the name "sidebar".
    saveScreenshots(QStringLiteral("sidebar"));
}

}  // namespace

}  // namespace pallix::test
