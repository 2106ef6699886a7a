// The commit graph's layout on histories written into real repositories and
// listed by git in author-date order, and the geometry the view draws with.
#include "Structure/CommitGraphBuilder.h"
#include "Structure/GraphGeometry.h"

#include "support/ImportedHistory.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

namespace {

// The commits git lists from `tips`, newest first, with only ids and parents.
QList<CommitInfo> listing(const TempRepo& repo, const QStringList& tips)
{
    // "%H %P" prints the hash followed by the parent hashes, separated by spaces; the order flag
    // matches the order the graph builder is given in the app.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--author-date-order"), QStringLiteral("--format=%H %P")};
    arguments += tips;
    QList<CommitInfo> commits;
    // git's final newline leaves an empty last line, which the emptiness check skips.
    for (const QByteArray& line : repo.git(arguments).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (line.isEmpty())
            continue;
        CommitInfo commit;
        commit.id = QString::fromLatin1(words.first());
        for (qsizetype i = 1; i < words.size(); ++i) {
            // A root commit prints "hash " with nothing after the space, which splits into a
            // trailing empty word; that word is skipped here.
            if (!words[i].isEmpty())
                commit.parentIDs.append(QString::fromLatin1(words[i]));
        }
        commits.append(commit);
    }
    return commits;
}

// "M 0#0 in0>0#0 pass1#1 out0>1#2 merge": name, column and colour, the lines
// in order, and whether it is a merge.
QString describe(const GraphNode& node, const QHash<QString, QString>& names)
{
    // For example "M 0#0 out0>0#0 out0>1#1 out0>2#2 merge" is node M in column 0 with colour 0,
    // and three outgoing lines from column 0 to columns 0, 1 and 2.
    QString text = names.value(node.id) + QStringLiteral(" %1#%2").arg(node.column).arg(node.colorIndex);
    for (const GraphLine& line : node.lines) {
        switch (line.kind) {
        case GraphLine::Kind::incoming:
            text += QStringLiteral(" in%1>%2#%3").arg(line.fromColumn).arg(line.toColumn).arg(line.colorIndex);
            break;
        case GraphLine::Kind::passThrough:
            // A pass-through must stay in one column; checking it here covers every row of every
            // case.
            EXPECT_EQ(line.fromColumn, line.toColumn);
            text += QStringLiteral(" pass%1#%2").arg(line.fromColumn).arg(line.colorIndex);
            break;
        case GraphLine::Kind::outgoing:
            text += QStringLiteral(" out%1>%2#%3").arg(line.fromColumn).arg(line.toColumn).arg(line.colorIndex);
            break;
        }
    }
    if (node.isMerge)
        text += QStringLiteral(" merge");
    return text;
}

QHash<QString, QString> namesByID(const QHash<QString, QString>& idsByName)
{
    // This inverts the name-to-id map that importHistory returns, so each row can be written with
    // readable names.
    QHash<QString, QString> names;
    for (auto it = idsByName.cbegin(); it != idsByName.cend(); ++it)
        names.insert(it.value(), it.key());
    return names;
}

struct GraphCase {
    const char* name;
    QList<HistoryCommit> history;  // oldest first
    QStringList tips;
    QStringList rows;  // describe() of each node, newest first
    // The column count the builder reports after the whole listing.
    int columnCount;
};

void PrintTo(const GraphCase& graphCase, std::ostream* out)
{
    *out << graphCase.name;
}

class CommitGraphLayout : public ::testing::TestWithParam<GraphCase> {};

TEST_P(CommitGraphLayout, FollowsTheLaneRulesOnGitsOwnListing)
{
    TempRepo repo;
    // Each case gets a fresh repository, so real hashes and git's own ordering drive the layout.
    const QHash<QString, QString> names = namesByID(importHistory(repo, GetParam().history));
    CommitGraphBuilder builder;
    const QList<GraphNode> nodes = builder.build(listing(repo, GetParam().tips));

    QStringList rows;
    for (const GraphNode& node : nodes)
        rows.append(describe(node, names));
    EXPECT_EQ(rows, GetParam().rows);
    EXPECT_EQ(builder.columnCount(), GetParam().columnCount);
    // Every history here ends in roots: nothing is left waiting.
    EXPECT_TRUE(builder.lanes().isEmpty());
}

// In tipsSharingAParent, C takes column 0 and its lane stays open for Z, so B and A get columns 1
// and 2; Z then joins all three lanes into column 0, and each line keeps its lane's colour. In
// freeMiddleColumnReused, the root X closes column 1; E then reuses that column with a new colour
// 3, and R's line in from column 1 carries colour 3.
INSTANTIATE_TEST_SUITE_P(
    Histories, CommitGraphLayout,
    ::testing::Values(
        GraphCase{"linear",
                  {{"A", {}}, {"B", {"A"}}, {"C", {"B"}}},
                  {"C"},
                  {"C 0#0 out0>0#0", "B 0#0 in0>0#0 out0>0#0", "A 0#0 in0>0#0"},
                  1},
        GraphCase{"tipsSharingAParent",
                  {{"Z", {}}, {"A", {"Z"}}, {"B", {"Z"}}, {"C", {"Z"}}},
                  {"A", "B", "C"},
                  {"C 0#0 out0>0#0", "B 1#1 pass0#0 out1>1#1", "A 2#2 pass0#0 pass1#1 out2>2#2",
                   "Z 0#0 in0>0#0 in1>0#1 in2>0#2"},
                  3},
        GraphCase{"octopus",
                  {{"O", {}}, {"P", {"O"}}, {"A", {"O"}}, {"B", {"O"}}, {"M", {"P", "A", "B"}}},
                  {"M"},
                  {"M 0#0 out0>0#0 out0>1#1 out0>2#2 merge", "B 2#2 in2>2#2 pass0#0 pass1#1 out2>2#2",
                   "A 1#1 in1>1#1 pass0#0 pass2#2 out1>1#1", "P 0#0 in0>0#0 pass1#1 pass2#2 out0>0#0",
                   "O 0#0 in0>0#0 in1>0#1 in2>0#2"},
                  3},
        GraphCase{"crissCross",
                  {{"O", {}}, {"A", {"O"}}, {"B", {"O"}}, {"M1", {"A", "B"}}, {"M2", {"B", "A"}}},
                  {"M1", "M2"},
                  {"M2 0#0 out0>0#0 out0>1#1 merge", "M1 2#2 pass0#0 pass1#1 out2>2#2 out2>0#0 merge",
                   "B 0#0 in0>0#0 pass1#1 pass2#2 out0>0#0", "A 1#1 in1>1#1 in2>1#2 pass0#0 out1>1#1",
                   "O 0#0 in0>0#0 in1>0#1"},
                  3},
        GraphCase{"freeMiddleColumnReused",
                  {{"R", {}}, {"E", {"R"}}, {"X", {}}, {"C", {"R"}}, {"B", {"X"}}, {"A", {"R"}}},
                  {"A", "B", "C", "E"},
                  {"A 0#0 out0>0#0", "B 1#1 pass0#0 out1>1#1", "C 2#2 pass0#0 pass1#1 out2>2#2",
                   "X 1#1 in1>1#1 pass0#0 pass2#2", "E 1#3 pass0#0 pass2#2 out1>1#3",
                   "R 0#0 in0>0#0 in1>0#3 in2>0#2"},
                  3}));

TEST(CommitGraphBuilder, EmptyListAndLoneRoot)
{
    CommitGraphBuilder builder;
    // An empty page must leave the builder equal to a fresh one; operator== compares the builder's
    // whole state.
    EXPECT_TRUE(builder.build({}).isEmpty());
    EXPECT_EQ(builder, CommitGraphBuilder());

    CommitInfo root;
    root.id = QStringLiteral("r");
    const QList<GraphNode> nodes = builder.build({root});
    ASSERT_EQ(nodes.size(), 1);
    // A lone root sits in column 0 with colour 0, has no lines and is no merge. Its colour is
    // still used up, so nextColor becomes 1 even though its lane closes at once.
    EXPECT_EQ(nodes[0], (GraphNode{QStringLiteral("r"), 0, 0, {}, false}));
    EXPECT_EQ(builder.nextColor(), 1);
    EXPECT_TRUE(builder.lanes().isEmpty());
    EXPECT_EQ(builder.columnCount(), 1);
}

// A listing read page by page is laid out exactly as the same listing in one
// piece, node for node and in the state left behind.
TEST(CommitGraphBuilder, PagesOfAHundredEqualTheWholeListing)
{
    TempRepo repo;
    const QList<HistoryCommit> history = generatedHistory(460);
    importHistory(repo, history);
    const QList<CommitInfo> commits = listing(repo, tipNames(history));
    ASSERT_EQ(commits.size(), 460);

    CommitGraphBuilder whole;
    const QList<GraphNode> wholeNodes = whole.build(commits);
    CommitGraphBuilder paged;
    QList<GraphNode> pagedNodes;
    // 460 commits give pages starting at 0, 100, 200, 300 and 400; mid returns only the last 60
    // for the final page. The builder keeps its open lanes between build calls.
    for (qsizetype start = 0; start < commits.size(); start += 100)
        pagedNodes += paged.build(commits.mid(start, 100));

    EXPECT_EQ(pagedNodes, wholeNodes);
    EXPECT_EQ(paged, whole);
    // More than two columns means the history branches, rather than being a single line.
    EXPECT_GT(whole.columnCount(), 2);
}

TEST(GraphGeometry, LanesCurvesAndDots)
{
    using namespace GraphGeometry;
    // The expected centres fit lanes 14 apart starting at 9: 9 + 3 × 14 = 51.
    EXPECT_EQ(laneCenter(0), 9);
    EXPECT_EQ(laneCenter(3), 51);
    EXPECT_EQ(columnWidth(0), 21);
    EXPECT_EQ(columnWidth(3), 49);
    // With no second argument, 20 columns give 119. A second argument of 12 widens this to 175,
    // while 4 gives the same 119, and 30 leaves 3 columns at 49.
    EXPECT_EQ(columnWidth(20), 119);
    EXPECT_EQ(columnWidth(20, 12), 175);
    EXPECT_EQ(columnWidth(20, 4), 119);
    EXPECT_EQ(columnWidth(3, 30), 49);

    const Segment straight = segment({GraphLine::Kind::passThrough, 1, 1, 0}, 24);
    EXPECT_TRUE(straight.isStraight);
    // A pass-through in column 1 runs straight down the full row height of 24 at x = 23, the
    // centre of lane 1.
    EXPECT_EQ(straight.start, QPointF(23, 0));
    EXPECT_EQ(straight.end, QPointF(23, 24));

    const Segment in = segment({GraphLine::Kind::incoming, 2, 0, 0}, 24);
    // An incoming line leaves the top of the row at column 2 (x 37) and curves to the dot at
    // mid-row, (9, 12). The outgoing line below starts at that dot and ends at the bottom of
    // column 1.
    EXPECT_EQ(in, (Segment{{37, 0}, {37, 6}, {9, 6}, {9, 12}, false}));
    const Segment out = segment({GraphLine::Kind::outgoing, 0, 1, 0}, 24);
    EXPECT_EQ(out, (Segment{{9, 12}, {9, 18}, {23, 18}, {23, 24}, false}));

    // A merge is drawn as a ring and an ordinary commit is not; the centre is its lane centre at
    // mid-row.
    EXPECT_EQ(dot(GraphNode{QStringLiteral("m"), 1, 0, {}, true}, 24), (Dot{{23, 12}, 8, true}));
    EXPECT_FALSE(dot(GraphNode{QStringLiteral("c"), 0, 0, {}, false}, 24).isRing);
}

TEST(GraphGeometry, HeaderLinesAndPalette)
{
    using namespace GraphGeometry;
    const GraphNode node{QStringLiteral("m"), 0, 0,
                         {{GraphLine::Kind::incoming, 0, 0, 0}, {GraphLine::Kind::incoming, 2, 0, 4},
                          {GraphLine::Kind::passThrough, 1, 1, 1}, {GraphLine::Kind::outgoing, 0, 3, 5}},
                         true};
    // Each incoming line above the node becomes a pass-through in its source column with its
    // colour kept. The existing pass-through is kept as it is, the outgoing line is dropped, and
    // the order is preserved.
    EXPECT_EQ(linesAbove(node), (QList<GraphLine>{{GraphLine::Kind::passThrough, 0, 0, 0},
                                                  {GraphLine::Kind::passThrough, 2, 2, 4},
                                                  {GraphLine::Kind::passThrough, 1, 1, 1}}));

    // These fit a negative index being taken by its size: -3 gives 3 and -8 gives 0, while 9 wraps
    // to 1 across the eight colours checked below.
    EXPECT_EQ(paletteIndex(9), 1);
    EXPECT_EQ(paletteIndex(-3), 3);
    EXPECT_EQ(paletteIndex(-8), 0);
    QSet<quint32> colours;
    for (const LaneColor& colour : lanePalette())
        colours.insert(colour.rgb);
    EXPECT_EQ(colours.size(), 8);
    EXPECT_STREQ(lanePalette()[0].name, "Lane1");
}

}  // namespace
