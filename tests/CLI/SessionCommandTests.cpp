// `session` of pallix-cli: requests sent at once fold into one more pass, and
// the models it owns show the repository's state.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

TEST(SessionCommand, FoldsRequestsIntoOneMorePassAndSummarisesEveryModel)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second"));
    repo.tag(QStringLiteral("v1"));
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");

    struct Case {
        int requests;
        int passes;
    };
    // One request gives one pass. Ten requests sent at once give two passes: the first runs, and
    // the other nine fold into one more. Zero requests give no pass, and the model checks are then
    // skipped.
    for (const Case c : {Case{1, 1}, Case{10, 2}, Case{0, 0}}) {
        const test::CliRun run = test::cliIn(
            repo, {QStringLiteral("--json"), QStringLiteral("session"), QStringLiteral("--refresh"),
                   QString::number(c.requests)});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject summary = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(summary["refreshPasses"].toInt(), c.passes) << c.requests << " requests";
        // Each pass increments the generation once, so it ends equal to the pass count.
        EXPECT_EQ(summary["refreshGeneration"].toInt(), c.passes) << c.requests << " requests";
        if (c.passes == 0)
            continue;
        // The fixture has two commits, tag v1 and a modified a.txt, so it expects one tag, one
        // changed file and one unstaged change.
        EXPECT_EQ(summary["historyVM"]["commits"].toInt(), 2);
        EXPECT_EQ(summary["refs"]["tags"].toInt(), 1);
        EXPECT_EQ(summary["refs"]["changedCount"].toInt(), 1);
        EXPECT_EQ(summary["workingCopyVM"]["unstaged"].toInt(), 1);
        EXPECT_FALSE(summary["attached"]["stashesVM"].toBool());
    }
}

}  // namespace
