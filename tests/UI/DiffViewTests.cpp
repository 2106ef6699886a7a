// The diff view on its own: what it shows instead of rows, and how a choice
// of lines behaves, on diffs made in memory.
#include "UI/DiffView.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pallix::test {

namespace {

using ui::DiffView;

// Builds a diff line with only its type and its text, stored as UTF-8 in `raw`; the tests read the
// text back through `content()`, so nothing else of a DiffLine needs to be filled in.
DiffLine line(DiffLineType type, const QString& content)
{
    DiffLine made;
    made.type = type;
    made.raw = content.toUtf8();
    return made;
}

// `hunks` hunks, each of a context line, a deletion and `additions` additions.
DiffResult diffOf(int hunks, int additions)
{
    // Every hunk gets the same header and id-by-position, so hunks differ only in where they sit;
    // the path is fixed, since these tests never look at it.
    DiffResult diff;
    diff.filePath = QStringLiteral("f.txt");
    for (int index = 0; index < hunks; ++index) {
        HunkData hunk;
        hunk.id = QString::number(index);
        hunk.header = QStringLiteral("@@ -1 +1 @@");
        // Line indexes inside a hunk are therefore fixed: 0 is the context line, 1 the deletion,
        // and additions start at 2, so `clickLine(0, 2)` lands on "new 0".
        hunk.lines = {line(DiffLineType::context, QStringLiteral("same")),
                      line(DiffLineType::deletion, QStringLiteral("old"))};
        for (int added = 0; added < additions; ++added)
            hunk.lines.append(line(DiffLineType::addition, QStringLiteral("new %1").arg(added)));
        diff.hunks.append(hunk);
    }
    return diff;
}

// The view is sized and shown so that `rowRect` and `buttonRect` describe real on-screen geometry
// that simulated clicks can hit.
class DiffViewTest : public ::testing::Test {
protected:
    DiffViewTest()
    {
        view.resize(900, 600);
        view.show();
    }

    // Turns a hunk and a line index into a row of the view through `rows().rowOf`, then clicks the
    // centre of that row's rectangle; passing Shift extends an existing choice instead of starting
    // one.
    void clickLine(int hunk, int index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          view.rowRect(view.rows().rowOf(hunk, index)).center());
    }

    DiffView view;
};

TEST_F(DiffViewTest, ABinaryFileIsAMessageWithoutButtons)
{
    DiffResult binary;
    binary.filePath = QStringLiteral("image.png");
    binary.isBinary = true;
    view.setDiff(binary, DiffSide::unstaged);
    EXPECT_TRUE(view.message().contains(QStringLiteral("binary")));
    EXPECT_TRUE(view.buttonRect(0, DiffView::HunkButton::primary).isEmpty());
}

TEST_F(DiffViewTest, ATooLargeDiffIsShownOnlyWhenAskedFor)
{
    // One hunk with `largeDiffRows` additions plus its context and deletion lines, so its line
    // count is over the threshold and the view shows its message instead.
    view.setDiff(diffOf(1, DiffView::largeDiffRows), DiffSide::unstaged);
    EXPECT_TRUE(view.message().contains(QStringLiteral("too large")));
    // The only push button on the viewport is taken as the one that shows the diff anyway; it must
    // be visible while the message is.
    auto* showAnyway = view.viewport()->findChild<QPushButton*>();
    ASSERT_NE(showAnyway, nullptr);
    ASSERT_TRUE(showAnyway->isVisible());
    QTest::mouseClick(showAnyway, Qt::LeftButton);
    EXPECT_TRUE(view.message().isEmpty());
    EXPECT_FALSE(showAnyway->isVisible());
    EXPECT_FALSE(view.buttonRect(0, DiffView::HunkButton::primary).isEmpty());
}

TEST_F(DiffViewTest, AChoiceOfLinesStaysInTheHunkItStartedIn)
{
    view.setDiff(diffOf(2, 2), DiffSide::unstaged);
    // Starts the choice on "new 0" in hunk 0; the Shift-click in hunk 1 must not pull that hunk
    // in, and the choice ends at hunk 0's last line, "new 1".
    clickLine(0, 2);
    clickLine(1, 3, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedHunk(), 0);
    // The deletion is not chosen: the choice started below it.
    const QList<DiffLine> chosen = view.selectedLines();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].content(), QStringLiteral("new 0"));
    EXPECT_EQ(chosen[1].content(), QStringLiteral("new 1"));
    // Only the hunk holding chosen lines switches to staging lines; hunk 1, with nothing chosen,
    // still offers its whole hunk.
    EXPECT_EQ(view.buttonAction(0, DiffView::HunkButton::primary), HunkAction::stageLines);
    EXPECT_EQ(view.buttonAction(1, DiffView::HunkButton::primary), HunkAction::stageHunk);
}

TEST_F(DiffViewTest, TheStagedSideOffersUnstagingOnly)
{
    view.setDiff(diffOf(1, 1), DiffSide::staged);
    EXPECT_EQ(view.buttonAction(0, DiffView::HunkButton::primary), HunkAction::unstageHunk);
    // On the staged side there is no discard button at all: no action and an empty rectangle, so a
    // click there can hit nothing.
    EXPECT_EQ(view.buttonAction(0, DiffView::HunkButton::discard), std::nullopt);
    EXPECT_TRUE(view.buttonRect(0, DiffView::HunkButton::discard).isEmpty());

    QList<HunkAction> requested;
    QObject::connect(&view, &DiffView::hunkActionRequested,
                     [&](HunkAction action, const HunkData&, const QList<DiffLine>&) { requested.append(action); });
    // Chooses the deletion line, so the primary button's action turns from unstaging the hunk into
    // unstaging the chosen lines, and that is the only action the signal carries.
    clickLine(0, 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.buttonRect(0, DiffView::HunkButton::primary).center());
    EXPECT_EQ(requested, QList<HunkAction>{HunkAction::unstageLines});
}

}  // namespace

}  // namespace pallix::test
