// The History screen on real repositories: the painted graph against the
// layout, the filter, and the actions of the context menu and the rebase
// editor checked through git.
#include "UI/WindowFixture.h"
#include "support/CliProcess.h"

#include "Core/WaitFor.h"
#include "Structure/GitUndoManager.h"
#include "Structure/GraphGeometry.h"
#include "UI/DiffView.h"
#include "UI/History/BranchComparisonDialog.h"
#include "UI/History/CommitDetailsPane.h"
#include "UI/History/CommitListModel.h"
#include "UI/History/FileHistoryDialog.h"
#include "UI/History/GraphPainter.h"
#include "UI/History/HistoryActionDialog.h"
#include "UI/History/HistoryScreen.h"
#include "UI/History/RebaseEditorDialog.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"
#include "Workspace/BranchComparisonViewModel.h"
#include "Workspace/FileHistoryViewModel.h"
#include "Workspace/HistoryViewModel.h"
#include "Workspace/InteractiveRebaseViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <memory>

namespace pallix::test {

namespace {

// Each channel may differ by up to 40, so that antialiased or blended pixels still count as the
// colour they were painted from.
bool colorsClose(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) <= 40 && std::abs(actual.green() - expected.green()) <= 40
           && std::abs(actual.blue() - expected.blue()) <= 40;
}

class HistoryScreenTest : public WindowFixture {
protected:
    // Waits until the history has loaded with at least one commit and a commit is selected; the
    // tests below rely on both, such as the newest commit being chosen on opening.
    void openHistory()
    {
        openWindow();
        view().showScreen(ui::RepositoryView::Screen::history);
        ASSERT_TRUE(waitUntil([this] { return model().hasLoaded() && commitCount() > 0; }));
        ASSERT_TRUE(waitUntil([this] { return model().selectedCommit().has_value(); }));
    }

    ui::HistoryScreen& screen() const { return *view().historyScreen(); }
    HistoryViewModel& model() const { return workspace().history(); }
    // Counts commits, not rows: day headers are rows of the list model but never appear in
    // `commits()`.
    int commitCount() const { return int(screen().listModel()->commits().size()); }
    // An out-of-range position gives a default CommitInfo, so the id is empty instead of the call
    // failing.
    QString shaAt(int commit) const { return screen().listModel()->commits().value(commit).id; }
    // Goes through the commit's id because its row differs from its position whenever day headers
    // sit above it.
    QModelIndex indexOf(int commit) const
    {
        return screen().listModel()->index(screen().listModel()->rowOf(shaAt(commit)));
    }

    // Selects the commits at these positions of the list (day headers not counted).
    void selectCommits(const QList<int>& commits) const
    {
        // Clears first, so the selection ends up being exactly the given commits; each
        // `setCurrentIndex` with Select adds one more to it.
        QListView* list = screen().commitList();
        list->selectionModel()->clearSelection();
        for (const int commit : commits)
            list->selectionModel()->setCurrentIndex(indexOf(commit), QItemSelectionModel::Select);
        // Waits up to 10 seconds until the view model's selection holds as many rows as were asked
        // for; EXPECT lets the test continue and report what follows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model().selection().rows.size() == commits.size(); }, 10'000));
    }

    // Triggers the context menu's action `name` on the selected rows.
    void triggerMenuAction(const QString& name) const
    {
        // The menu is built for the current selection and owned here, so it is destroyed when the
        // helper returns; the action is looked up by its object name, not its text.
        std::unique_ptr<QMenu> menu(screen().makeContextMenu());
        auto* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << qPrintable(name);
        ASSERT_TRUE(action->isEnabled()) << qPrintable(name);
        action->trigger();
    }

    template <typename Dialog>
    Dialog* waitForDialog() const
    {
        // Polls up to 30 seconds for a visible dialog of that type among the screen's children;
        // nullptr means none appeared, which callers check with ASSERT_NE.
        Dialog* dialog = nullptr;
        const bool shown =
            QTest::qWaitFor([&] { return (dialog = screen().findChild<Dialog*>()) && dialog->isVisible(); }, 30'000);
        return shown ? dialog : nullptr;
    }

    // Subjects of `revision` and its ancestors, newest first, one per line, with the trailing
    // newline trimmed so whole histories can be compared as one string.
    QString subjects(const QString& revision) const
    {
        return gitText({QStringLiteral("log"), QStringLiteral("--format=%s"), revision}).trimmed();
    }
};

// The hashes a list of the dialogs shows, in its order.
QStringList listedHashes(const QTreeWidget& list)
{
    // Each row keeps its commit hash under Qt::UserRole in column 0, so this reads the ids rather
    // than the text shown.
    QStringList hashes;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        hashes << list.topLevelItem(row)->data(0, Qt::UserRole).toString();
    return hashes;
}

QStringList lines(const QString& text)
{
    // Empty parts are dropped, so git's trailing newline adds no empty entry to the comparison.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// main: Base, then a merge of "side" and an octopus merge of three
// branches, so that the graph has curves, rings and four lanes.
void makeMergeHistory(TempRepo& repo)
{
    // All four branches are created at Base before anything else is committed, so each of them
    // starts from Base.
    repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("Base"));
    for (const char* branch : {"side", "o1", "o2", "o3"})
        repo.createBranch(QString::fromLatin1(branch));
    repo.commitFileOn(QStringLiteral("side"), QStringLiteral("side.txt"), "side\n", QStringLiteral("Side work"));
    repo.commitFile(QStringLiteral("main.txt"), "main\n", QStringLiteral("Main work"));
    // With "Main work" on main, this merge has two parents and draws one ring.
    repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), QStringLiteral("Merge side"),
              QStringLiteral("side")});
    for (const char* branch : {"o1", "o2", "o3"}) {
        const QString name = QString::fromLatin1(branch);
        repo.commitFileOn(name, name + QStringLiteral(".txt"), "octo\n", QStringLiteral("Octopus part ") + name);
    }
    // Merging three branches at once makes a single merge commit with four parents, the second
    // ring; its parents need lanes side by side, giving the four columns checked later.
    repo.git({QStringLiteral("merge"), QStringLiteral("-m"), QStringLiteral("Octopus"), QStringLiteral("o1"),
              QStringLiteral("o2"), QStringLiteral("o3")});
    repo.commitFile(QStringLiteral("top.txt"), "top\n", QStringLiteral("Top"));
}

// A commit in a history written by `git fast-import`, with its own date.
struct ImportedCommit {
    QString subject;
    QString date;  // ISO 8601
    QList<int> parents;  // positions of earlier commits in the list; none for the first
    QString branch = QStringLiteral("main");
};

// Writes `commits` (oldest first) in one git process, so that long
// histories with chosen dates cost no process per commit.
void importDatedHistory(TempRepo& repo, const QList<ImportedCommit>& commits)
{
    // The whole history is built as one fast-import stream and written by a single git run.
    QByteArray stream;
    for (int i = 0; i < commits.size(); ++i) {
        const ImportedCommit& commit = commits[i];
        const QByteArray message = commit.subject.toUtf8() + '\n';
        // A date that does not parse fails the test here rather than being written as a zero time.
        const QDateTime date = QDateTime::fromString(commit.date, Qt::ISODate);
        ASSERT_TRUE(date.isValid()) << commit.date.toStdString();
        const qint64 seconds = date.toSecsSinceEpoch();
        // Marks are numbered from 1: the commit at list position i is mark `:i+1`, which the
        // parent lines below refer to as well.
        stream += "commit refs/heads/" + commit.branch.toUtf8() + "\nmark :" + QByteArray::number(i + 1) + '\n';
        // Only a committer line is written, with the chosen time in seconds since the epoch and a
        // UTC offset, so the dates the History screen groups by are exactly the ones given.
        stream += "committer Ada Lovelace <ada@example.com> " + QByteArray::number(seconds) + " +0000\n";
        // fast-import's `data` takes an exact byte count; the message includes its trailing
        // newline, so the count is of the UTF-8 bytes plus one.
        stream += "data " + QByteArray::number(message.size()) + '\n' + message;
        // The first parent is written as `from`, the others as `merge`; a branch's first commit
        // names its base through `from`, which is how side branches leave main.
        for (int p = 0; p < commit.parents.size(); ++p)
            stream += (p == 0 ? "from :" : "merge :") + QByteArray::number(commit.parents[p] + 1) + '\n';
        // Each commit adds a file of its own, so that the history of one file skips the others.
        stream += "M 644 inline " + commit.subject.toUtf8().replace(' ', '-') + ".txt\ndata 2\nx\n\n";
    }
    // fast-import writes objects and refs only; it does not touch the index or the working tree.
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // Makes the index and working tree match main's new tip, so the repository looks as if the
    // history had been committed there.
    repo.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("-q"), QStringLiteral("main")});
}

// "Now" for the day names: Friday 15 March 2024, late afternoon.
QDateTime testNow()
{
    // A fixed "now" keeps header names such as Today, Yesterday and weekday names independent of
    // when the test runs; it is turned into local time, as the list shows local days.
    return QDateTime::fromString(QStringLiteral("2024-03-15T17:00:00Z"), Qt::ISODate).toLocalTime();
}

}  // namespace

TEST_F(HistoryScreenTest, DayHeadersSeparateTheDaysAndKeysStepOverThem)
{
    // main: Old, Monday, (side: Wednesday), Yesterday, merge of side and Top today.
    importDatedHistory(repo, {
                            {QStringLiteral("Old"), QStringLiteral("2024-03-04T12:00:00Z"), {}},
                            {QStringLiteral("Monday work"), QStringLiteral("2024-03-11T12:00:00Z"), {0}},
                            {QStringLiteral("Side work"), QStringLiteral("2024-03-13T12:00:00Z"), {1},
                             QStringLiteral("side")},
                            {QStringLiteral("Yesterday work"), QStringLiteral("2024-03-14T12:00:00Z"), {1}},
                            {QStringLiteral("Merge side"), QStringLiteral("2024-03-15T10:00:00Z"), {3, 2}},
                            {QStringLiteral("Top"), QStringLiteral("2024-03-15T11:00:00Z"), {4}},
                        });
    // Commits, oldest first: Old, Monday work, Side work off Monday work, Yesterday work, Merge
    // side with Yesterday work as first parent, and Top.
    openHistory();
    ui::CommitListModel& rows = *screen().listModel();
    // Day headers are named relative to this clock rather than the real one.
    rows.setClock(&testNow);

    QStringList shown;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row);
        const bool header = index.data(ui::CommitListModel::isDayHeaderRole).toBool();
        shown << (header ? QStringLiteral("# ") : QString()) + index.data(Qt::DisplayRole).toString();
        // Header rows must not be selectable; commit rows must be.
        EXPECT_EQ(bool(rows.flags(index) & Qt::ItemIsSelectable), !header);
    }
    // A day more than a week before "now" is named by its full date in the long format; days
    // within the week use the weekday name, where QLocale counts Monday as 1 and Wednesday as 3.
    const QString dateOfOld = QLocale().toString(QDate(2024, 3, 4), QLocale::LongFormat);
    EXPECT_EQ(shown, QStringList({"# Today", "Top", "Merge side", "# Yesterday", "Yesterday work",
                                  "# " + QLocale().dayName(3), "Side work", "# " + QLocale().dayName(1),
                                  "Monday work", "# " + dateOfOld, "Old"}))
        << shown.join(u'|').toStdString();
    saveScreenshots(QStringLiteral("history-days"));

    // On opening the newest commit is chosen and its details shown.
    QListView* list = screen().commitList();
    // Row 1, because row 0 is the "Today" header above the newest commit.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(model().selection().rows, QSet<QString>{repo.head()});
    EXPECT_TRUE(screen().details()->header()->toPlainText().contains(repo.head()));

    // Down from "Merge side" passes over the "Yesterday" heading; Up and Home come back over it.
    const auto selected = [this] { return model().selectedCommits().value(0).summary; };
    list->setFocus();
    // From Top at row 1, the first Down reaches Merge side at row 2; the second skips the
    // "Yesterday" header at row 3 and lands on row 4.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 4);
    EXPECT_EQ(selected(), QStringLiteral("Yesterday work"));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(selected(), QStringLiteral("Merge side"));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(selected(), QStringLiteral("Top"));
    // Up from the first commit stays on row 1: the header at row 0 can never become current.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Shift+Down across a heading selects the two commits and nothing else.
    QTest::keyClick(list, Qt::Key_Down);
    // From Merge side at row 2, Shift+Down reaches row 4: two commits selected, the header between
    // them not counted.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model().selection().rows.size(), 2);
    // A click on a heading leaves the selection alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows.index(3)).center());
    EXPECT_EQ(model().selection().rows.size(), 2);

    // The lanes of the "Yesterday" heading's row go straight through it.
    const QImage image = list->viewport()->grab().toImage();
    const QRect heading = list->visualRect(rows.index(3));
    // Two lanes are expected at that height: main's line from Merge side to Yesterday work and the
    // side branch's line from Merge side to Side work.
    const QList<GraphLine> lanes = GraphGeometry::linesAbove(model().graphNode(rows.commitAt(3).id));
    ASSERT_EQ(lanes.size(), 2);
    for (const GraphLine& lane : lanes) {
        // Samples the lane's centre column just inside the header's top and bottom edges and in
        // the middle, so the line must run the full height of the header.
        const int x = heading.left() + int(GraphGeometry::laneCenter(lane.fromColumn));
        for (const int y : {heading.top() + 1, heading.center().y(), heading.bottom() - 1})
            EXPECT_TRUE(colorsClose(image.pixelColor(x, y), ui::GraphPainter::laneColor(lane.colorIndex))) << y;
    }
}

TEST_F(HistoryScreenTest, DayHeadersStayOnePerDayAcrossPages)
{
    // The first page ends in the middle of today's commits.
    QList<ImportedCommit> commits;
    // Thirty commits the day before, a minute apart, each on top of the previous one.
    for (int i = 0; i < 30; ++i)
        commits.append({QStringLiteral("Yesterday %1").arg(i), QStringLiteral("2024-03-14T10:%1:00Z").arg(i, 2, 10, QLatin1Char('0')),
                        i == 0 ? QList<int>() : QList<int>{i - 1}});
    // 120 commits on the fixed "now" day continuing the same chain, a minute apart from 10:00 with
    // the hour rolling over after 60; e.g. i = 75 is at 11:15 with parent 104.
    for (int i = 0; i < 120; ++i)
        commits.append({QStringLiteral("Today %1").arg(i),
                        QStringLiteral("2024-03-15T%1:%2:00Z").arg(10 + i / 60).arg(i % 60, 2, 10, QLatin1Char('0')),
                        {30 + i - 1}});
    importDatedHistory(repo, commits);
    openHistory();
    ui::CommitListModel& rows = *screen().listModel();
    rows.setClock(&testNow);
    // Only the first page loads on opening, and since the page ends among today's commits, the
    // second page starts on the same day.
    ASSERT_EQ(commitCount(), HistoryViewModel::pageSize);
    screen().commitList()->scrollToBottom();
    // Fetches more whenever the model can, until all 150 commits are listed.
    ASSERT_TRUE(waitUntil([&] {
        if (rows.canFetchMore({}))
            rows.fetchMore({});
        return commitCount() == 150;
    }));
    QStringList headers;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.isDayHeader(row))
            headers << rows.index(row).data().toString();
    }
    // Only one "Today" header, even though its commits arrived on two pages.
    EXPECT_EQ(headers.join(u'|'), QStringLiteral("Today|Yesterday"));
    // 150 commits plus the two headers.
    EXPECT_EQ(rows.rowCount(), 152);
    // List position 120 is the newest of the day before: "Today" is row 0, positions 0 to 119 are
    // rows 1 to 120, "Yesterday" is row 121, so that commit sits at row 122.
    EXPECT_EQ(rows.rowOf(shaAt(120)), 122);
}

// A commit in a lane the column has no room for keeps a whole dot at the
// column's edge instead of half of one.
TEST(GraphPainterTest, ADotBeyondTheRoomSitsWholeAtTheEdge)
{
    const int rowHeight = 28;
    // Column 10 lies beyond the room this cell has, so the dot must be placed at the edge.
    const QRect cell(0, 0, int(GraphGeometry::columnWidth(12)), rowHeight);  // room for eight lanes
    QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    GraphNode node;
    node.column = 10;
    node.colorIndex = 3;
    QPainter painter(&image);
    ui::GraphPainter::paint(painter, cell, node, Qt::white, Qt::black, false);
    painter.end();
    const QColor lane = ui::GraphPainter::laneColor(node.colorIndex);
    // Half the dot's diameter, used below to step from the dot's right edge back to its middle.
    const double radius = GraphGeometry::dotDiameter / 2;
    int rightmost = -1;
    // Scans the row's middle line for the rightmost pixel of the lane colour, which is the right
    // edge of the dot.
    for (int x = 0; x < cell.width(); ++x) {
        if (colorsClose(image.pixelColor(x, rowHeight / 2), lane))
            rightmost = x;
    }
    ASSERT_GE(rightmost, 0) << "no dot drawn";
    EXPECT_LT(rightmost, cell.width() - 1) << "the dot runs into the column's edge";
    // `rightmost - radius + 1` is about the dot's centre; it and two pixels either side must all
    // be lane colour, so a whole dot lies inside the cell.
    for (const int dx : {-2, 0, 2})
        EXPECT_TRUE(colorsClose(image.pixelColor(int(rightmost - radius + 1) + dx, rowHeight / 2), lane)) << dx;
}

// Topics branched off a moving main line, each worked on while the others
// are, then merged one after another: nine lanes at once.
TEST_F(HistoryScreenTest, ManyTopicsInFlightDrawAsManyLanes)
{
    const QStringList topics{QStringLiteral("ab/parse-options"), QStringLiteral("cd/commit-graph"),
                             QStringLiteral("ef/sparse-index"),  QStringLiteral("gh/refs-backend"),
                             QStringLiteral("ij/merge-ort"),     QStringLiteral("kl/bloom-filters"),
                             QStringLiteral("mn/fsmonitor"),     QStringLiteral("op/bundle-uri")};
    const QStringList mainWork{QStringLiteral("Start the 2.45 cycle"),  QStringLiteral("Sync with maint"),
                               QStringLiteral("CodingGuidelines: spell out the test style"),
                               QStringLiteral("t/README: mention the new prerequisites"),
                               QStringLiteral("ci: run the sanitizers weekly"), QStringLiteral("Sync with 2.44.1"),
                               QStringLiteral("doc: fix a few typos"), QStringLiteral("Makefile: drop an unused flag")};
    const QStringList topicWork{QStringLiteral("teach the parser about --quiet"),
                                QStringLiteral("avoid a needless allocation"), QStringLiteral("add tests"),
                                QStringLiteral("document the new option")};
    QList<ImportedCommit> commits;
    // Each commit is ten minutes after the one before it, counted from how many commits are
    // already listed, so the order by date matches the order of building.
    const auto at = [&commits] {
        return QDateTime(QDate(2024, 3, 14), QTime(9, 0), Qt::UTC).addSecs(600 * commits.size()).toString(Qt::ISODate);
    };
    commits.append({QStringLiteral("Initial revision"), at(), {}});
    int mainTip = 0;
    QList<int> topicTips;
    // For each topic, main moves one commit and the topic branches off that new tip, so topic k
    // starts at main's k-th commit.
    for (int k = 0; k < topics.size(); ++k) {
        commits.append({mainWork[k], at(), {mainTip}});
        mainTip = int(commits.size()) - 1;
        commits.append({topics[k] + QStringLiteral(": ") + topicWork[k % 4], at(), {mainTip}, topics[k]});
        topicTips.append(int(commits.size()) - 1);
    }
    // A second commit on every topic only after all eight have started, so all are open at once
    // beside main: nine lanes.
    for (int k = 0; k < topics.size(); ++k) {
        commits.append({topics[k] + QStringLiteral(": ") + topicWork[(k + 1) % 4], at(), {topicTips[k]}, topics[k]});
        topicTips[k] = int(commits.size()) - 1;
    }
    // Each merge takes main's tip as first parent and the topic's tip as second, closing one lane
    // at a time.
    for (int k = 0; k < topics.size(); ++k) {
        commits.append({QStringLiteral("Merge branch '%1'").arg(topics[k]), at(), {mainTip, topicTips[k]}});
        mainTip = int(commits.size()) - 1;
    }
    // 1 initial + 16 while branching + 8 second topic commits + 8 merges + this one = 34 commits,
    // the count waited for below.
    commits.append({QStringLiteral("Git 2.45-rc0"), at(), {mainTip}});
    importDatedHistory(repo, commits);

    openHistory();
    ASSERT_TRUE(waitUntil([this] { return commitCount() == 34; }));
    EXPECT_GE(model().maxGraphColumns(), 9);
    // Further down, where all eight topics are in flight: every dot is drawn
    // whole, the ninth lane's too, none under a label.
    QListView* list = screen().commitList();
    // Position 16 lies in the stretch where every topic is still open.
    list->scrollTo(indexOf(16), QAbstractItemView::PositionAtCenter);
    saveScreenshots(QStringLiteral("history-lanes"));
    const QImage image = list->viewport()->grab().toImage();
    int farthestLane = 0;
    for (int commit = 0; commit < commitCount(); ++commit) {
        const QRect rect = list->visualRect(indexOf(commit));
        // Rows only partly on screen are skipped, since their dots may be cut by the viewport.
        if (!list->viewport()->rect().contains(rect))
            continue;
        const GraphNode node = model().graphNode(shaAt(commit));
        const GraphGeometry::Dot dot = GraphGeometry::dot(node, rect.height());
        // Merge dots are rings, hollow in the middle, so the whole-dot check below would not hold
        // for them.
        if (dot.isRing)
            continue;
        SCOPED_TRACE(screen().listModel()->commits().value(commit).summary.toStdString());
        // The middle and both sides of the dot, clear of its antialiased edge.
        for (const double dx : {-2.0, 0.0, 2.0}) {
            // `dot.center` is relative to the row's top-left corner; -2, 0 and +2 pixels keep
            // clear of the antialiased rim.
            const QPoint at = (QPointF(rect.topLeft()) + dot.center + QPointF(dx, 0)).toPoint();
            EXPECT_TRUE(colorsClose(image.pixelColor(at), ui::GraphPainter::laneColor(node.colorIndex)));
        }
        farthestLane = std::max(farthestLane, node.column);
    }
    // Column numbers start at 0, so column 8 is the ninth lane.
    EXPECT_EQ(farthestLane, 8);
}

TEST_F(HistoryScreenTest, GraphColumnPaintsTheLayoutsDotsAndLanes)
{
    // This history has two merge commits, Merge side and Octopus, hence the two rings counted
    // below.
    makeMergeHistory(repo);
    openHistory();
    saveScreenshots(QStringLiteral("history-merges"));

    QListView* list = screen().commitList();
    const QImage image = list->viewport()->grab().toImage();
    int rings = 0;
    int lanesChecked = 0;
    for (int commit = 0; commit < commitCount(); ++commit) {
        const QString sha = shaAt(commit);
        ASSERT_TRUE(model().hasGraphNode(sha));
        const GraphNode node = model().graphNode(sha);
        const QRect rect = list->visualRect(indexOf(commit));
        const GraphGeometry::Dot dot = GraphGeometry::dot(node, rect.height());
        const QPoint center = (QPointF(rect.topLeft()) + dot.center).toPoint();
        const QColor lane = ui::GraphPainter::laneColor(node.colorIndex);
        SCOPED_TRACE(screen().listModel()->commits().value(commit).summary.toStdString());
        if (node.isMerge) {
            ++rings;
            // A ring's centre shows the background, while a point one pixel inside its radius lies
            // on the ring itself.
            EXPECT_FALSE(colorsClose(image.pixelColor(center), lane));
            EXPECT_TRUE(colorsClose(image.pixelColor(center + QPoint(int(dot.diameter / 2) - 1, 0)), lane));
        } else {
            EXPECT_TRUE(colorsClose(image.pixelColor(center), lane));
        }
        // Lanes that pass the row meet the rows above and below at their lane's centre.
        for (const GraphLine& line : node.lines) {
            // Only lines passing straight through a row cross it from top to bottom; lines that
            // start or end at the dot do not reach both edges.
            if (line.kind != GraphLine::Kind::passThrough)
                continue;
            const int x = rect.left() + int(GraphGeometry::laneCenter(line.fromColumn));
            const QColor color = ui::GraphPainter::laneColor(line.colorIndex);
            EXPECT_TRUE(colorsClose(image.pixelColor(x, rect.top() + 1), color));
            EXPECT_TRUE(colorsClose(image.pixelColor(x, rect.bottom() - 1), color));
            ++lanesChecked;
        }
    }
    EXPECT_EQ(rings, 2);
    // While the octopus branches are open, main and its three parts need at least four columns.
    EXPECT_GE(model().maxGraphColumns(), 4);
    EXPECT_GT(lanesChecked, 4);
}

TEST_F(HistoryScreenTest, FilterNarrowsTheRowsAndCtrlFFocusesIt)
{
    makeMergeHistory(repo);
    openHistory();
    const int all = commitCount();
    screen().commitList()->setFocus();
    // Ctrl+F in the commit list moves focus to the filter field.
    QTest::keyClick(screen().commitList(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(screen().filterField()->hasFocus());

    // The lowercase text still finds the three "Octopus part" commits, and nothing else, so the
    // match ignores case.
    QTest::keyClicks(screen().filterField(), QStringLiteral("octopus part"));
    EXPECT_EQ(commitCount(), 3);
    for (const CommitInfo& commit : screen().listModel()->commits())
        EXPECT_TRUE(commit.summary.startsWith(QStringLiteral("Octopus part")));

    // An eight-character prefix of the newest commit's id is enough to narrow the list to that one
    // commit.
    screen().filterField()->setText(model().commits().first().id.left(8));
    EXPECT_EQ(commitCount(), 1);
    EXPECT_EQ(shaAt(0), model().commits().first().id);
    // Clearing the filter brings back every commit.
    screen().filterField()->clear();
    EXPECT_EQ(commitCount(), all);
}

TEST_F(HistoryScreenTest, RewordThroughTheDialogChangesTheMessageInGit)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Secnod"));
    repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Third"));
    openHistory();
    // Position 1 is "Secnod": the list is newest first (Third, Secnod, First).
    selectCommits({1});
    triggerMenuAction(QStringLiteral("reword"));
    auto* dialog = waitForDialog<ui::HistoryActionDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog starts with the commit's current message, so only the edit needs typing.
    EXPECT_EQ(dialog->messageField()->toPlainText(), QStringLiteral("Secnod"));
    dialog->messageField()->setPlainText(QStringLiteral("Second\n\nWith a body."));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([this] { return subjects(QStringLiteral("main")).contains(QStringLiteral("Second")); }));
    EXPECT_EQ(subjects(QStringLiteral("main")), QStringLiteral("Third\nSecond\nFirst"));
    // The body is checked on HEAD~1, the reworded commit, which Third now sits on.
    EXPECT_EQ(gitText({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%b"), QStringLiteral("HEAD~1")})
                  .trimmed(),
              QStringLiteral("With a body."));
    // The list reloads after the rewrite and shows the new subject at the same position.
    ASSERT_TRUE(waitUntil([this] { return commitCount() == 3 && model().commits().value(1).summary == QStringLiteral("Second"); }));
}

TEST_F(HistoryScreenTest, SquashOfTwoSelectedCommits)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second"));
    repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Third"));
    openHistory();
    // Positions 0 and 1 are Third and Second; the message typed below replaces both of theirs.
    selectCommits({0, 1});
    triggerMenuAction(QStringLiteral("squash-commits"));
    auto* dialog = waitForDialog<ui::HistoryActionDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->messageField()->setPlainText(QStringLiteral("Second and third"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([this] { return subjects(QStringLiteral("main")).startsWith(QStringLiteral("Second and third")); }));
    EXPECT_EQ(subjects(QStringLiteral("main")), QStringLiteral("Second and third\nFirst"));
    // The squashed commit keeps both commits' changes: all three files are still in HEAD's tree.
    EXPECT_EQ(gitText({QStringLiteral("ls-tree"), QStringLiteral("--name-only"), QStringLiteral("HEAD")}),
              QStringLiteral("a.txt\nb.txt\nc.txt\n"));
}

TEST_F(HistoryScreenTest, InteractiveRebaseThatReordersAndDropsMatchesGit)
{
    // Base is the commit the rebase starts from; `ids` holds one to four, oldest first.
    const QString base = repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("Base"));
    QStringList ids;
    for (const char* name : {"one", "two", "three", "four"})
        ids << repo.commitFile(QString::fromLatin1(name) + QStringLiteral(".txt"), "x\n", QString::fromLatin1(name));

    // Git's own rebase with the same todo, on a copy of the branch in a worktree of its own.
    const QString todo = QStringLiteral("pick %1\npick %2\npick %3\ndrop %4\n").arg(ids[1], ids[0], ids[2], ids[3]);
    // Written one directory above the repository, so it never shows up in the repository's status.
    repo.writeFile(QStringLiteral("../todo.txt"), todo.toUtf8());
    // A second worktree on a new branch "expected" at the same HEAD lets git's own rebase run
    // without touching main.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
              QStringLiteral("expected"), repo.filePath(QStringLiteral("../expected"))});
    const auto rebased = repo.gitIn(repo.filePath(QStringLiteral("../expected")),
                                    {QStringLiteral("rebase"), QStringLiteral("-i"), base},
                                    {{QStringLiteral("GIT_SEQUENCE_EDITOR"),
                                      QStringLiteral("cp ") + repo.filePath(QStringLiteral("../todo.txt"))}});
    ASSERT_EQ(rebased.status, 0) << rebased.stderrData.toStdString();

    openHistory();
    // Position 4 is Base (newest first: four, three, two, one, Base); rebasing onto it covers the
    // four commits after it.
    selectCommits({4});
    triggerMenuAction(QStringLiteral("interactive-rebase"));
    auto* dialog = waitForDialog<ui::RebaseEditorDialog>();
    ASSERT_NE(dialog, nullptr);
    QListView* steps = dialog->stepList();
    ASSERT_EQ(dialog->plan().steps().size(), 4);
    EXPECT_EQ(dialog->plan().steps().first().sha, ids[0]);
    EXPECT_FALSE(dialog->startButton()->isEnabled());  // nothing changed yet

    // The first row cannot be squashed: the plan says why and Start waits.
    QTest::keyClick(steps, Qt::Key_S);
    EXPECT_FALSE(dialog->validationLabel()->isHidden());
    EXPECT_FALSE(dialog->startButton()->isEnabled());
    QTest::keyClick(steps, Qt::Key_P);

    // Alt+Down moves "one" below "two", making the order two, one, three, four.
    QTest::keyClick(steps, Qt::Key_Down, Qt::AltModifier);  // "one" below "two"
    // Row 3 is now "four", which D marks as dropped.
    steps->setCurrentIndex(steps->model()->index(3, 0));
    QTest::keyClick(steps, Qt::Key_D);
    EXPECT_EQ(dialog->summaryLabel()->text(), QStringLiteral("3 pick · 1 drop"));
    saveScreenshots(QStringLiteral("rebase-editor"), dialog);
    ASSERT_TRUE(dialog->startButton()->isEnabled());
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);

    // Subject and tree of each commit: both rebases produce the same contents even though their
    // commit ids and dates differ.
    const auto log = [this](const QString& revision) {
        return gitText({QStringLiteral("log"), QStringLiteral("--format=%s %T"), revision});
    };
    ASSERT_TRUE(waitUntil([&] { return subjects(QStringLiteral("main")).startsWith(QStringLiteral("three\none")); }));
    EXPECT_EQ(log(QStringLiteral("main")), log(QStringLiteral("expected")));
    EXPECT_EQ(subjects(QStringLiteral("main")), QStringLiteral("three\none\ntwo\nBase"));
}

TEST_F(HistoryScreenTest, HardResetNamesWhatIsLostAndUndoRestoresTheBranch)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    const QString target = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second"));
    const QString top = repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Third"));
    openHistory();
    // Position 1 is Second, the target; only Third is above it on main.
    selectCommits({1});
    triggerMenuAction(QStringLiteral("reset-hard"));
    auto* dialog = waitForDialog<ui::HistoryActionDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* consequence = dialog->findChild<QLabel*>(QStringLiteral("consequence"));
    ASSERT_NE(consequence, nullptr);
    // The dialog names the commits a hard reset takes off the branch, here one, by its subject.
    EXPECT_TRUE(consequence->text().contains(QStringLiteral("1 commit leaves main: “Third”")))
        << consequence->text().toStdString();
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return repo.head() == target; }));
    ASSERT_TRUE(waitUntil([this] { return commitCount() == 2; }));

    ASSERT_TRUE(workspace().undoManager().canUndo());
    // Undo must move the branch back to Third and bring back the file the reset removed from the
    // working tree.
    waitForTask(workspace().undo());
    ASSERT_TRUE(waitUntil([&] { return repo.head() == top; }));
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("c.txt"))));
}

}  // namespace pallix::test

namespace pallix::test {

TEST_F(HistoryScreenTest, FileHistoryFollowsTheFileAndShowsEachChange)
{
    // The file's life: created under notes/, changed, renamed to a-renamed.txt, edited; the
    // commits to b.txt in between must not appear in its history.
    const QString created = repo.commitFile(QStringLiteral("notes/a.txt"), "one\n", QStringLiteral("Create a"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Create b"));
    const QString changed = repo.commitFile(QStringLiteral("notes/a.txt"), "two\nthree\n", QStringLiteral("Change a"));
    repo.git({QStringLiteral("mv"), QStringLiteral("notes/a.txt"), QStringLiteral("a-renamed.txt")});
    const QString renamed = repo.commit(QStringLiteral("Rename a"));
    const QString edited =
        repo.commitFile(QStringLiteral("a-renamed.txt"), "two\nthree\nfour\n", QStringLiteral("Edit renamed a"));
    repo.commitFile(QStringLiteral("b.txt"), "b2\n", QStringLiteral("Change b"));
    openHistory();
    // Position 1 is "Edit renamed a" (newest first, behind "Change b"); it touches only
    // a-renamed.txt, so its file list has one row.
    selectCommits({1});
    ASSERT_TRUE(waitUntil([this] { return screen().details()->fileList()->count() == 1; }));

    // The menu for the first file of the commit's file list, owned here and destroyed at the end
    // of the test.
    std::unique_ptr<QMenu> menu(screen().details()->makeFileMenu(0));
    auto* action = menu->findChild<QAction*>(QStringLiteral("file-history"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    auto* dialog = waitForDialog<ui::FileHistoryDialog>();
    ASSERT_NE(dialog, nullptr);
    // The history is opened under the file's current name, the one the chosen commit used.
    EXPECT_EQ(dialog->history().filePath(), QStringLiteral("a-renamed.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->commitList()->topLevelItemCount() > 0; }, 30'000));
    // The commits git lists for the file across its rename, skipping those that touched only b.txt.
    const QStringList expected =
        lines(gitText({QStringLiteral("log"), QStringLiteral("--follow"), QStringLiteral("--format=%H"),
                       QStringLiteral("--"), QStringLiteral("a-renamed.txt")}));
    EXPECT_EQ(listedHashes(*dialog->commitList()), expected);
    // The four commits that touched the file, newest first, across the rename.
    EXPECT_EQ(expected, QStringList({edited, renamed, changed, created}));

    // The newest change is shown first; choosing an older one shows its own,
    // read under the name the file had then.
    const auto diffStats = [&] {
        const std::optional<DiffResult>& diff = dialog->history().fileDiff();
        return diff ? std::pair(diff->stats.additions, diff->stats.deletions) : std::pair(-1, -1);
    };
    // The newest change adds one line ("four").
    ASSERT_TRUE(QTest::qWaitFor([&] { return diffStats() == std::pair(1, 0); }, 30'000));
    EXPECT_GT(dialog->diffView()->rows().size(), 0);
    // Item 2 is "Change a": "one" became "two" and "three", one deletion and two additions, read
    // under the old path notes/a.txt.
    dialog->commitList()->setCurrentItem(dialog->commitList()->topLevelItem(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return diffStats() == std::pair(2, 1); }, 30'000));
    EXPECT_EQ(dialog->history().selectedCommit()->id, changed);
    EXPECT_EQ(dialog->history().fileDiff()->filePath, QStringLiteral("notes/a.txt"));
    saveScreenshots(QStringLiteral("file-history"), dialog);
    // Item 3 is the creation, a single added line.
    dialog->commitList()->setCurrentItem(dialog->commitList()->topLevelItem(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return diffStats() == std::pair(1, 0); }, 30'000));
    EXPECT_EQ(dialog->history().selectedCommit()->id, created);
}

TEST_F(HistoryScreenTest, FileHistoryPutsBackAndSavesTheChosenVersion)
{
    // The file starts as old.txt with "first", is renamed to new.txt and then changed to "second".
    repo.commitFile(QStringLiteral("old.txt"), "first\n", QStringLiteral("Create"));
    repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
    repo.commit(QStringLiteral("Rename"));
    repo.commitFile(QStringLiteral("new.txt"), "second\n", QStringLiteral("Change"));
    const auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    openHistory();
    ui::FileHistoryDialog* dialog = screen().openFileHistory(QStringLiteral("new.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->commitList()->topLevelItemCount() == 3; }, 30'000));
    // Item 2 is "Create", the oldest version, stored under the name old.txt.
    dialog->commitList()->setCurrentItem(dialog->commitList()->topLevelItem(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->restoreButton()->isEnabled(); }, 30'000));

    // Restoring asks first. Closing the question leaves the file as it is,
    // and asking again asks again; once confirmed, the file is back as the first commit had
    // it, and the Changes screen lists it.
    QMessageBox* confirmation = nullptr;
    // Clicks Restore and waits up to 30 seconds for the confirmation, found by its object name;
    // `confirmation` is left pointing at it for the caller.
    const auto askToRestore = [&] {
        QTest::mouseClick(dialog->restoreButton(), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                confirmation = dialog->findChild<QMessageBox*>(QStringLiteral("restoreConfirmation"));
                return confirmation && confirmation->isVisible();
            },
            30'000);
    };
    ASSERT_TRUE(askToRestore());
    // A QPointer becomes null once the box is deleted, which tells whether closing it really got
    // rid of it.
    const QPointer<QMessageBox> closed(confirmation);
    confirmation->close();  // as its title bar's close button does
    // Closing must end the pending restore as well, not just hide the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closed && !dialog->history().pendingRestore(); }, 30'000));
    EXPECT_EQ(contentOf(repo.filePath(QStringLiteral("new.txt"))), "second\n");
    ASSERT_TRUE(askToRestore());
    // The question names the commit whose version would come back, by its subject in quotes.
    EXPECT_TRUE(confirmation->text().contains(QStringLiteral("“Create”"))) << confirmation->text().toStdString();
    QAbstractButton* restore = nullptr;
    // The restoring button is the one with the destructive role; its text is not relied on.
    for (QAbstractButton* button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole)
            restore = button;
    }
    ASSERT_NE(restore, nullptr);
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return contentOf(repo.filePath(QStringLiteral("new.txt"))) == "first\n"; }));
    // The restored file shows as modified in the working tree, an unstaged change, since restoring
    // makes no commit.
    const auto listsRestoredFile = [this] {
        for (const StatusEntry& entry : workspace().workingCopy().statusEntries()) {
            if (entry.path == QStringLiteral("new.txt") && entry.workdirStatus == FileStatus::modified)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(listsRestoredFile));
    EXPECT_EQ(dialog->history().restoredCommit()->summary, QStringLiteral("Create"));

    // Saving a version writes it where the chooser says, touching nothing else.
    const QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("then.txt"));
    // Item 0 is "Change", whose version is "second".
    dialog->commitList()->setCurrentItem(dialog->commitList()->topLevelItem(0));
    QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (chooser = dialog->findChild<QFileDialog*>(QStringLiteral("exportChooser"))); }, 30'000));
    // The suggested name is the file's base name with the first 8 characters of the commit id
    // before the extension; HEAD is still "Change", since the restore made no commit.
    EXPECT_TRUE(chooser->selectedFiles().value(0).endsWith(QStringLiteral("/new (") + repo.head().left(8) +
                                                           QStringLiteral(").txt")))
        << chooser->selectedFiles().value(0).toStdString();
    chooser->selectFile(saved);
    static_cast<QDialog*>(chooser)->accept();  // public there, QFileDialog's own in the end
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }));
    EXPECT_EQ(contentOf(saved), "second\n");
    // Saving elsewhere leaves the restored file in the repository as it was.
    EXPECT_EQ(contentOf(repo.filePath(QStringLiteral("new.txt"))), "first\n");
}

TEST_F(HistoryScreenTest, CompareWithABranchListsEachSidesCommitsAndChangesAsGitDoes)
{
    repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("Base"));
    repo.createBranch(QStringLiteral("feature"));
    // "Shared change" goes to main and is cherry-picked onto feature below, so each side has its
    // own copy of the same change.
    const QString shared = repo.commitFile(QStringLiteral("shared.txt"), "same\n", QStringLiteral("Shared change"));
    // main changes base.txt too: the compared side's change to it counts from where the two met.
    repo.writeFile(QStringLiteral("main.txt"), "main\n");
    repo.writeFile(QStringLiteral("base.txt"), "main first\nbase\n");
    repo.commit(QStringLiteral("Main only"));
    repo.checkout(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("feature.txt"), "f\nf\n", QStringLiteral("Feature one"));
    // The cherry-pick gives feature a commit with another id but the same patch.
    repo.git({QStringLiteral("cherry-pick"), shared});
    repo.commitFile(QStringLiteral("base.txt"), "base\nmore\n", QStringLiteral("Feature two"));
    repo.checkout(QStringLiteral("main"));
    openHistory();
    triggerMenuAction(QStringLiteral("compare"));
    auto* dialog = waitForDialog<ui::BranchComparisonDialog>();
    ASSERT_NE(dialog, nullptr);
    const int feature = dialog->branchChooser()->findText(QStringLiteral("feature"));
    ASSERT_GE(feature, 0);
    // The current branch is not offered as something to compare with.
    EXPECT_EQ(dialog->branchChooser()->findText(QStringLiteral("main")), -1);
    // Emits the signal a user's choice in the combo box would, starting the comparison.
    Q_EMIT dialog->branchChooser()->activated(feature);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->comparison().comparison() && !dialog->comparison().isLoading(); },
                                30'000));

    // `--cherry-pick` leaves out commits whose change the other side also has, so each side lists
    // only its own work: "Main only" on the left, "Feature one" and "Feature two" on the right.
    const auto side = [this](const char* which) {
        return lines(gitText({QStringLiteral("rev-list"), QString::fromLatin1(which), QStringLiteral("--cherry-pick"),
                              QStringLiteral("main...feature")}));
    };
    EXPECT_EQ(listedHashes(*dialog->onlyInBase()), side("--left-only"));
    EXPECT_EQ(listedHashes(*dialog->onlyInCompared()), side("--right-only"));
    EXPECT_EQ(side("--left-only").size(), 1);
    EXPECT_EQ(side("--right-only").size(), 2);
    // `--cherry-mark` prefixes commits with an equivalent on the other side with "=", which is
    // what the dialog's count is compared with.
    const QStringList marks = lines(gitText({QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                                             QStringLiteral("--cherry-mark"), QStringLiteral("main...feature")}));
    const auto equivalent = std::count_if(marks.begin(), marks.end(), [](const QString& line) { return line.startsWith(u'='); });
    EXPECT_EQ(dialog->comparison().comparison()->equivalentCount, equivalent);
    EXPECT_TRUE(dialog->summary()->text().contains(QStringLiteral("same change on both sides")))
        << dialog->summary()->text().toStdString();

    QStringList files;
    for (int row = 0; row < dialog->files()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = dialog->files()->topLevelItem(row);
        // The dialog shows counts with "+" and the Unicode minus sign; stripping both leaves the
        // bare numbers numstat prints.
        const auto count = [&](int column) { return item->text(column).remove(u'+').remove(u'−'); };
        // Rebuilt in numstat's layout, added, deleted and path separated by tabs, so the two lists
        // compare line by line.
        files << count(1) + u'\t' + count(2) + u'\t' + item->text(0);
    }
    // The three-dot diff runs from where the branches met, so it holds only feature's side of the
    // changes.
    EXPECT_EQ(files, lines(gitText({QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("--no-renames"),
                                    QStringLiteral("main...feature")})));

    // A file chosen shows that change: one line added to base.txt (against
    // main's own version it would also lose "main first").
    const QList<QTreeWidgetItem*> chosen = dialog->files()->findItems(QStringLiteral("base.txt"), Qt::MatchExactly);
    ASSERT_EQ(chosen.size(), 1);
    dialog->files()->setCurrentItem(chosen.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->comparison().fileDiff().has_value(); }, 30'000));
    const DiffResult& diff = *dialog->comparison().fileDiff();
    EXPECT_EQ(diff.filePath, QStringLiteral("base.txt"));
    EXPECT_EQ(std::pair(diff.stats.additions, diff.stats.deletions), std::pair(1, 0));
    EXPECT_GT(dialog->diffView()->rows().size(), 0);
    saveScreenshots(QStringLiteral("branch-comparison"), dialog);

    // Another comparison starts with no file chosen.
    Q_EMIT dialog->branchChooser()->activated(feature);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->comparison().isLoading(); }, 30'000));
    EXPECT_FALSE(dialog->comparison().fileDiff());
    EXPECT_FALSE(dialog->comparison().selectedFile());
}

}  // namespace pallix::test

namespace pallix::test {

namespace {

// One action of the commit list's menu and the pallix-cli command that does
// the same; "@N" in the command stands for the id of the Nth commit listed.
struct MenuActionCase {
    // Name shown for the case in test output and used for the generated test name.
    const char* name;
    // Positions in the list, newest first, selected before the menu is opened.
    QList<int> selected;
    const char* menuAction;
    const char* nameInput = nullptr;  // typed into the dialog's name field
    const char* messageInput = nullptr;  // typed into its message field; none: as the dialog offers it
    // The command run with pallix-cli against the twin repository.
    QStringList cli;
};

void PrintTo(const MenuActionCase& action, std::ostream* out)
{
    *out << action.name;
}

// Runs one menu action through its dialog on the repository and the matching CLI command on a
// clone of it, then compares the two.
class MenuActionAsCliTest : public HistoryScreenTest, public ::testing::WithParamInterface<MenuActionCase> {
protected:
    // Everything an action may change, without the commit ids and dates a
    // rewrite made a moment later would change anyway: each commit's tree,
    // authors and message along HEAD, the branches and tags with their
    // trees and annotations, where HEAD is, the index's tree and the working
    // tree's changes.
    static QString shapeOf(const TempRepo& repo, const QString& path)
    {
        // Runs git in `path` and keeps stdout and stderr together, so error output is part of the
        // shape too.
        const auto git = [&](const QStringList& arguments) {
            const auto result = repo.gitIn(path, arguments);
            return QString::fromUtf8(result.stdoutData + result.stderrData);
        };
        // `%T` with names and messages leaves out commit ids and dates; `%(*tree)` is the tree an
        // annotated tag points to and `%(contents)` its message.
        return git({QStringLiteral("log"), QStringLiteral("--topo-order"),
                    QStringLiteral("--format=%T %an <%ae> %cn <%ce>%n%B%n--")}) +
               git({QStringLiteral("for-each-ref"),
                    QStringLiteral("--format=%(refname) %(objecttype) %(tree) %(*tree) %(contents)"),
                    QStringLiteral("refs/heads"), QStringLiteral("refs/tags")}) +
               git({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}) +
               git({QStringLiteral("write-tree")}) +
               git({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall")}) +
               git({QStringLiteral("diff")});
    }
};

TEST_P(MenuActionAsCliTest, LeavesTheRepositoryAsTheCommandDoes)
{
    const MenuActionCase& action = GetParam();
    // Three commits; "Second" changes a.txt, adds b.txt and has a body, so resets, squashes and
    // rewords have content and a body to get right.
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    repo.writeFile(QStringLiteral("a.txt"), "a\nmore a\n");
    repo.writeFile(QStringLiteral("b.txt"), "b\n");
    repo.commit(QStringLiteral("Second\n\nWith a body."));
    repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Third"));
    const QString twin = repo.filePath(QStringLiteral("../twin"));
    // The clone has the same commits, so the ids behind "@N" mean the same commits in both
    // repositories.
    repo.git({QStringLiteral("clone"), QStringLiteral("-q"), repo.path(), twin});
    ASSERT_EQ(shapeOf(repo, repo.path()), shapeOf(repo, twin));

    openHistory();
    QStringList arguments{QStringLiteral("-C"), twin};
    // "@N" becomes the id at list position N; e.g. "@2" is First, since the list reads Third,
    // Second, First.
    for (const QString& word : action.cli)
        arguments << (word.startsWith(u'@') ? shaAt(word.mid(1).toInt()) : word);
    selectCommits(action.selected);
    triggerMenuAction(QString::fromLatin1(action.menuAction));
    auto* dialog = waitForDialog<ui::HistoryActionDialog>();
    ASSERT_NE(dialog, nullptr);
    if (action.nameInput)
        dialog->nameField()->setText(QString::fromUtf8(action.nameInput));
    if (action.messageInput)
        dialog->messageField()->setPlainText(QString::fromUtf8(action.messageInput));
    // Taken after the dialog is filled in, so a change in the shape can only come from confirming
    // it.
    const QString before = shapeOf(repo, repo.path());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Waits for the action to finish and for it to have changed something.
    ASSERT_TRUE(waitUntil([&] { return !model().isPerformingAction() && shapeOf(repo, repo.path()) != before; }));
    EXPECT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();

    // The arguments start with `-C twin`, so the command runs on the clone.
    const CliRun cli = runCli(arguments, repo.isolatedEnvironment());
    ASSERT_EQ(cli.status, 0) << cli.err.toStdString();
    EXPECT_EQ(shapeOf(repo, repo.path()).toStdString(), shapeOf(repo, twin).toStdString());
}

// Each case pairs one menu action with the CLI command meant to leave the repository the same; for
// example "squashIntoParent" squashes Third (position 0) into Second.
INSTANTIATE_TEST_SUITE_P(
    Actions, MenuActionAsCliTest,
    ::testing::Values(
        MenuActionCase{"revert", {1}, "revert", nullptr, nullptr, {QStringLiteral("revert"), QStringLiteral("@1")}},
        MenuActionCase{"resetSoft", {2}, "reset-soft", nullptr, nullptr,
                       {QStringLiteral("reset"), QStringLiteral("@2"), QStringLiteral("--soft")}},
        MenuActionCase{"resetMixed", {2}, "reset-mixed", nullptr, nullptr,
                       {QStringLiteral("reset"), QStringLiteral("@2"), QStringLiteral("--mixed")}},
        MenuActionCase{"resetHard", {2}, "reset-hard", nullptr, nullptr,
                       {QStringLiteral("reset"), QStringLiteral("@2"), QStringLiteral("--hard")}},
        MenuActionCase{"reword", {1}, "reword", nullptr, "Second, reworded\n\nAnother body.",
                       {QStringLiteral("reword"), QStringLiteral("@1"), QStringLiteral("-m"),
                        QStringLiteral("Second, reworded\n\nAnother body.")}},
        MenuActionCase{"squashIntoParent", {0}, "squash", nullptr, nullptr,
                       {QStringLiteral("squash"), QStringLiteral("@0")}},
        MenuActionCase{"squashSelected", {0, 1}, "squash-commits", nullptr, nullptr,
                       {QStringLiteral("squash"), QStringLiteral("@0"), QStringLiteral("@1")}},
        MenuActionCase{"drop", {1}, "drop", nullptr, nullptr, {QStringLiteral("drop"), QStringLiteral("@1")}},
        MenuActionCase{"branchHere", {1}, "create-branch", "topic", nullptr,
                       {QStringLiteral("branch"), QStringLiteral("create"), QStringLiteral("topic"),
                        QStringLiteral("--from"), QStringLiteral("@1"), QStringLiteral("--checkout")}},
        MenuActionCase{"lightweightTagHere", {1}, "create-tag", "v1.0", nullptr,
                       {QStringLiteral("tag"), QStringLiteral("create"), QStringLiteral("v1.0"),
                        QStringLiteral("--at"), QStringLiteral("@1")}},
        MenuActionCase{"annotatedTagHere", {1}, "create-tag", "v1.0", "Release one",
                       {QStringLiteral("tag"), QStringLiteral("create"), QStringLiteral("v1.0"),
                        QStringLiteral("--at"), QStringLiteral("@1"), QStringLiteral("-m"),
                        QStringLiteral("Release one")}}),
    [](const ::testing::TestParamInfo<MenuActionCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace pallix::test
