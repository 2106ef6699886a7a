// commit through pallix-cli against git's own commit on a twin repository.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

void stagedChange(TempRepo& repo)
{
    // One base commit, then a.txt changed and staged. The commit then has a change to record, and
    // --amend has a commit to replace.
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.git(words("add a.txt"));
}

// The first commit of a repository: a.txt staged, nothing committed yet.
void stagedFirstFile(TempRepo& repo)
{
    // Leaves the repository with a staged file and no HEAD commit, the case where there is no
    // parent to commit on.
    repo.writeFile(QStringLiteral("a.txt"), "1\n");
    repo.git(words("add a.txt"));
}

// Each row gives a setup, the tool's arguments, and the git command run on a twin repository for
// comparison. --body must give the same commit as git's message with a blank line between subject
// and body.
const SameAsGit sameAsGit[] = {
    {"subject and body", &stagedChange, argv({"commit", "-m", "Change a", "--body", "Because."}),
     {argv({"commit", "-m", "Change a\n\nBecause."})}},
    {"amend with sign-off", &stagedChange, argv({"commit", "-m", "Base, amended", "--amend", "--signoff"}),
     {argv({"commit", "-m", "Base, amended", "--amend", "--signoff"})}},
    {"first commit of a repository", &stagedFirstFile, argv({"commit", "-m", "First"}),
     {argv({"commit", "-m", "First"})}},
};

// The sentence shared by all three blank-message cases.
const QString messageRequired = QStringLiteral("Please enter a commit subject.");

// A blank message is refused, and nothing is committed.
const Refused blankMessages[] = {
    {"an empty message", &stagedChange, argv({"commit", "-m", ""}), messageRequired},
    {"a message of spaces and a newline", &stagedChange, argv({"commit", "-m", "  \n"}), messageRequired},
    {"a message of a tab", &stagedChange, argv({"commit", "-m", "\t"}), messageRequired},
};

}  // namespace

// Registers the rows with the parameterised test bodies declared in WriteCommandComparison.h.
INSTANTIATE_TEST_SUITE_P(CommitCommands, SameAsGitTest, testing::ValuesIn(sameAsGit),
                         testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(CommitCommands, RefusedTest, testing::ValuesIn(blankMessages),
                         testing::PrintToStringParamName());

// Git explains on standard output only; the sentence says it all the same.
TEST(CommitCommands, NothingStagedIsSaid)
{
    const QString sentence =
        QStringLiteral("There is nothing to commit: no changes are staged. Stage the changes to commit first.");
    // The first case stages a change and then unstages it with reset -q, so the work tree differs
    // but nothing is staged. The second has a clean tree. Both expect the same sentence.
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
    // With --json the output is the new commit: its id equals HEAD, and its message joins subject
    // and body with a blank line.
    EXPECT_EQ(commit[QStringLiteral("id")].toString(), repo.head());
    EXPECT_EQ(commit[QStringLiteral("message")].toString(), QStringLiteral("Subject\n\nBody"));
    const CliRun amend = cliIn(repo, words("commit -m Again --amend"));
    // Plain output is a summary line: the branch, HEAD's first seven characters and the subject.
    EXPECT_EQ(amend.outText(), QStringLiteral("[main %1] Again\n").arg(repo.head().left(7)));
}
