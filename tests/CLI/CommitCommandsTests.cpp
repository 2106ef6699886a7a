// commit through pallix-cli against git's own commit on a twin repository.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

void stagedChange(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.git(words("add a.txt"));
}

}  // namespace

TEST(CommitCommands, SameStateAsGit)
{
    const QString c = QStringLiteral("commit"), m = QStringLiteral("-m");
    const SameAsGit cases[] = {
        {"subject and body", &stagedChange, {c, m, QStringLiteral("Change a"), QStringLiteral("--body"), QStringLiteral("Because.")},
         {{c, m, QStringLiteral("Change a\n\nBecause.")}}},
        {"amend with sign-off", &stagedChange, {c, m, QStringLiteral("Base, amended"), QStringLiteral("--amend"), QStringLiteral("--signoff")},
         {{c, m, QStringLiteral("Base, amended"), QStringLiteral("--amend"), QStringLiteral("--signoff")}}},
        {"first commit of a repository",
         [](TempRepo& repo) {
             repo.writeFile(QStringLiteral("a.txt"), "1\n");
             repo.git(words("add a.txt"));
         },
         {c, m, QStringLiteral("First")}, {{c, m, QStringLiteral("First")}}},
    };
    for (const SameAsGit& testCase : cases)
        expectSameAsGit(testCase);
}

TEST(CommitCommands, BlankMessageIsRefusedBeforeGitRuns)
{
    for (const char* message : {"", "  \n", "\t"}) {
        expectRefused({"blank message", &stagedChange,
                       {QStringLiteral("commit"), QStringLiteral("-m"), QString::fromUtf8(message)},
                       QStringLiteral("A commit message is required.")});
    }
}

// Git explains on standard output only; the sentence says it all the same.
TEST(CommitCommands, NothingStagedIsSaid)
{
    const QString sentence =
        QStringLiteral("There is nothing to commit: no changes are staged. Stage the changes to commit first.");
    const Refused cases[] = {
        {"changes not staged",
         [](TempRepo& repo) {
             stagedChange(repo);
             repo.git(words("reset -q"));
         },
         words("commit -m Subject"), sentence},
        {"no changes at all", [](TempRepo& repo) { repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("a")); },
         words("commit -m Subject"), sentence},
    };
    for (const Refused& testCase : cases)
        expectRefused(testCase);
}

TEST(CommitCommands, JsonIsTheNewCommit)
{
    TempRepo repo;
    stagedChange(repo);
    const CliRun run = cliIn(repo, words("--json commit -m Subject --body Body"));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject commit = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(commit[QStringLiteral("id")].toString(), repo.head());
    EXPECT_EQ(commit[QStringLiteral("message")].toString(), QStringLiteral("Subject\n\nBody"));
    const CliRun amend = cliIn(repo, words("commit -m Again --amend"));
    EXPECT_EQ(amend.outText(), QStringLiteral("[main %1] Again\n").arg(repo.head().left(7)));
}
