// `history` and `rebase-plan` of pallix-cli against git's own log and rebase.
#include "support/CliProcess.h"
#include "support/ImportedHistory.h"
#include "support/TempRepo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

namespace {

// Git's own reference listing: one full commit id per line from git log --author-date-order, with
// extra appended (a count, a skip or a revision). SkipEmptyParts drops the empty piece after the
// last newline.
QStringList gitOrder(const TempRepo& repo, const QStringList& extra)
{
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--author-date-order"), QStringLiteral("--format=%H")};
    arguments += extra;
    return QString::fromLatin1(repo.git(arguments)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Collects the id of each entry of the JSON "commits" array, in order, so the result compares
// directly with gitOrder.
QStringList idsOf(const QJsonObject& history)
{
    QStringList ids;
    for (const QJsonValue& commit : history[QStringLiteral("commits")].toArray())
        ids.append(commit[QStringLiteral("id")].toString());
    return ids;
}

// A nonzero exit is reported together with stderr, but parsing still goes ahead. Bad output
// becomes an empty object whose idsOf is empty, so the caller's comparison fails as well.
QJsonObject historyJson(const TempRepo& repo, const QStringList& arguments)
{
    const CliRun run = cliIn(repo, QStringList{QStringLiteral("--json"), QStringLiteral("history")} + arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// 260 generated commits, with main set to the last one and a lightweight tag v1 on c200.
TEST(CliHistory, ListsInGitsOrderWithGraphNodesAndLabels)
{
    TempRepo repo;
    const QList<HistoryCommit> history = generatedHistory(260);
    const QHash<QString, QString> ids = importHistory(repo, history);
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), ids.value(history.last().name)});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1"), ids.value(QStringLiteral("c200"))});

    // --max 230 must give exactly git's first 230 ids in git's order, and the drawing must use at
    // least two lanes.
    const QJsonObject head = historyJson(repo, {QStringLiteral("--max"), QStringLiteral("230")});
    EXPECT_EQ(idsOf(head), gitOrder(repo, {QStringLiteral("-230")}));
    EXPECT_GE(head[QStringLiteral("maxGraphColumns")].toInt(), 2);

    // The same name c180 goes to both pallix-cli and git log, so both resolve it alike. 1000 is
    // above the 260 commits, so no limit cuts the list short.
    const QJsonObject branch =
        historyJson(repo, {QStringLiteral("--branch"), QStringLiteral("c180"), QStringLiteral("--max"), QStringLiteral("1000")});
    EXPECT_EQ(idsOf(branch), gitOrder(repo, {QStringLiteral("c180")}));

    // The first row: a tip with its own label, its dot in lane 0.
    const QJsonObject first = head[QStringLiteral("commits")].toArray().first().toObject();
    const QJsonObject node = first[QStringLiteral("graphNode")].toObject();
    EXPECT_EQ(node[QStringLiteral("column")].toInt(), 0);
    EXPECT_EQ(node[QStringLiteral("colorIndex")].toInt(), 0);
    EXPECT_TRUE(first[QStringLiteral("branches")].toArray().contains(QStringLiteral("main")));
    const QJsonObject line = node[QStringLiteral("lines")].toArray().first().toObject();
    EXPECT_EQ(line[QStringLiteral("kind")].toString(), QStringLiteral("outgoing"));
    // Scans every returned row for c200. tagged stays false if c200 is not among the first 230, so
    // the test also requires it to be inside the window.
    bool tagged = false;
    for (const QJsonValue& commit : head[QStringLiteral("commits")].toArray()) {
        if (commit[QStringLiteral("id")].toString() == ids.value(QStringLiteral("c200")))
            tagged = commit[QStringLiteral("tags")].toArray().contains(QStringLiteral("v1"));
    }
    EXPECT_TRUE(tagged);
}

// O is the root. P, A and B each branch from O, and M merges all three, giving a merge with three
// parents.
TEST(CliHistory, FiltersAndDrawsLanes)
{
    TempRepo repo;
    importHistory(repo, {{QStringLiteral("O"), {}},
                         {QStringLiteral("P"), {QStringLiteral("O")}},
                         {QStringLiteral("A"), {QStringLiteral("O")}},
                         {QStringLiteral("B"), {QStringLiteral("O")}},
                         {QStringLiteral("M"), {QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("B")}}});
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), QStringLiteral("M")});

    // Only the count is checked: "--filter b" must match exactly one of the five commits.
    const QJsonObject filtered = historyJson(repo, {QStringLiteral("--filter"), QStringLiteral("b")});
    ASSERT_EQ(idsOf(filtered).size(), 1);

    const CliRun run = cliIn(repo, {QStringLiteral("history"), QStringLiteral("--graph")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList shape;
    for (const QString& line : run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Finds the seven-hex-digit id followed by a space and keeps the graph prefix plus the
        // first character after it. For example, "*     1234abc M" becomes "*     M", so ids that
        // differ between runs drop out. Lines with no id, which are pure lane lines, are kept
        // whole.
        const qsizetype hash = line.indexOf(QRegularExpression(QStringLiteral("[0-9a-f]{7} ")));
        shape.append(hash < 0 ? line : line.left(hash) + line.mid(hash + 8, 1));
    }
    // M's dot sits in lane 0 and fans out to three lanes. B, A and P each sit in their own lane,
    // and the lanes fold back before O.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("*     M"), QStringLiteral("|\\ \\"), QStringLiteral("| | * B"),
                                  QStringLiteral("| * | A"), QStringLiteral("* | | P"), QStringLiteral("|/ /"),
                                  QStringLiteral("*     O")}));
}

// Each test gets a new repository holding base, then one, two and three, each adding its own file.
// ids holds the last three commit ids, oldest first, so HEAD~3 is base.
class CliRebasePlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("base"));
        for (const char* name : {"one", "two", "three"})
            ids.append(repo.commitFile(QString::fromLatin1(name) + QStringLiteral(".txt"), QByteArray(name) + "\n",
                                       QString::fromLatin1(name)));
    }

    CliRun plan(const QByteArray& todo, const QStringList& extra = {})
    {
        QFile file(repo.filePath(QStringLiteral("plan.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(todo);
        file.close();
        return cliIn(repo, QStringList{QStringLiteral("rebase-plan"), QStringLiteral("HEAD~3"), QStringLiteral("--todo"),
                                       QStringLiteral("plan.txt")}
                               + extra);
    }

    TempRepo repo;
    QStringList ids;
};

TEST_F(CliRebasePlan, RefusesBadPlansAndPrintsGoodOnes)
{
    // ids[2] is not listed, yet the summary counts three drops. The expectation is that a commit
    // left out of the plan is dropped too.
    const CliRun dropped = plan("drop " + ids[0].toUtf8() + "\ndrop " + ids[1].toUtf8() + "\n");
    EXPECT_EQ(dropped.status, 0) << dropped.err.toStdString();
    EXPECT_EQ(dropped.outText(), QStringLiteral("3 drop\nnoop\n"));

    // Once one is dropped, the squash of two has nothing before it in the plan. The refusal exits
    // with 1 and prints its message on standard output, not standard error.
    const CliRun squashedFirst = plan("drop " + ids[0].toUtf8() + "\nsquash " + ids[1].toUtf8() + "\npick "
                                      + ids[2].toUtf8() + "\n");
    EXPECT_EQ(squashedFirst.status, 1);
    EXPECT_TRUE(squashedFirst.outText().startsWith(QStringLiteral(
        "validationError: The first commit can't be squashed or fixed up; there's nothing before it to fold into.\n")));

    // The reword's message is only spaces, which must count as no message.
    const CliRun blank = plan("pick " + ids[0].toUtf8() + "\nreword " + ids[1].toUtf8() + "   \npick "
                              + ids[2].toUtf8() + "\n");
    EXPECT_EQ(blank.status, 1);
    EXPECT_TRUE(blank.outText().startsWith(QStringLiteral("validationError: Reworded commits need a message.\n")));

    // Reordering is accepted: three first, then one with two folded into it. A "2 pick · 1 fixup"
    // summary line comes first, then the plan is echoed with full ids.
    const CliRun reordered = plan("pick " + ids[2].toUtf8() + "\npick " + ids[0].toUtf8() + "\nfixup "
                                  + ids[1].toUtf8() + "\n");
    EXPECT_EQ(reordered.status, 0);
    EXPECT_EQ(reordered.outText(), QStringLiteral("2 pick \u00b7 1 fixup\npick ") + ids[2] + QStringLiteral("\npick ")
                                       + ids[0] + QStringLiteral("\nfixup ") + ids[1] + QStringLiteral("\n"));
    // Printing a plan changes nothing.
    EXPECT_EQ(repo.head(), ids[2]);
}

// Three moves ahead of one, one is reworded with an escaped \n that splits subject from body, and
// two is left out. After --run the log reads First (with its body), three, base, and two.txt is
// gone from the tree.
TEST_F(CliRebasePlan, RunsAValidPlan)
{
    const CliRun run = plan("pick " + ids[2].toUtf8() + "\nreword " + ids[0].toUtf8() + " First\\n\\nWith a body\n",
                            {QStringLiteral("--run")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(repo.git({QStringLiteral("log"), QStringLiteral("--format=%s|%b")}),
              "First|With a body\n\nthree|\nbase|\n");
    EXPECT_EQ(repo.git({QStringLiteral("ls-files")}), "base.txt\none.txt\nthree.txt\n");
}

}  // namespace

// The log's JSON is written while git lists the history; every window of it
// must hold the commits git's own paging gives, across the batches it is
// read in, and an unborn branch still fails as git does.
TEST(CliLog, JsonWindowsAreGitsPages)
{
    // 2600 commits, so large windows and deep skips go past any small batch of output.
    TempRepo repo;
    const QList<HistoryCommit> history = generatedHistory(2600);
    const QHash<QString, QString> ids = importHistory(repo, history);
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), ids.value(history.last().name)});

    // Each pair is (max, skip). The list covers the start, a window in the middle, a count above
    // the history (100000 from 0), a skip past the end (10 from 100000, which git lists as empty)
    // and a zero count.
    const QList<std::pair<int, int>> windows = {{100, 0}, {5, 998}, {1500, 900}, {100000, 0}, {10, 100000}, {0, 0}};
    for (const auto& [maxCount, skip] : windows) {
        const CliRun run = cliIn(repo, {QStringLiteral("--json"), QStringLiteral("log"), QStringLiteral("--max"),
                                        QString::number(maxCount), QStringLiteral("--skip"), QString::number(skip)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QStringList listed;
        for (const QJsonValue& commit : QJsonDocument::fromJson(run.out).array())
            listed.append(commit[QStringLiteral("id")].toString());
        // The reference is git log -N --skip=S over the same history. The failure message names
        // the window, for example "5 from 998".
        EXPECT_EQ(listed, gitOrder(repo, {QStringLiteral("-%1").arg(maxCount), QStringLiteral("--skip=%1").arg(skip)}))
            << maxCount << " from " << skip;
    }

    // A repository with no commits at all must fail with status 1 and print nothing on standard
    // output, not even an empty array.
    TempRepo unborn;
    const CliRun empty = cliIn(unborn, {QStringLiteral("--json"), QStringLiteral("log")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(empty.out.isEmpty());
}
