// stash and snapshot through pallix-cli, each run next to git doing the same
// thing in an identical twin repository: both must end in the same state.
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace pallix;
using namespace pallix::test;

namespace {

// The work tree, and the stash list with trees.
QString repositoryState(const TempRepo& repo)
{
    // %gd, %gs, %T and %P add each stash's selector, subject, tree and parents. The twins compare
    // equal only if they produced identical stash commits.
    return repo.workTreeState() + QString::fromUtf8(repo.git(words("stash list --format=%gd|%gs|%T|%P")));
}

// A base commit, two stashes (stash@{1} changes c.txt and adds s.txt,
// stash@{0} changes b.txt), and then a.txt changed with u.txt untracked.
void stashFixture(TempRepo& repo)
{
    // build.log matches *.log, so even --include-untracked must leave it out of a stash.
    repo.writeFile(QStringLiteral(".gitignore"), "*.log\n");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        repo.writeFile(QString::fromLatin1(name), QByteArray(name) + "\n");
    repo.commit(QStringLiteral("base"));
    repo.writeFile(QStringLiteral("c.txt"), "c stashed\n");
    repo.writeFile(QStringLiteral("s.txt"), "s stashed\n");
    repo.stash(QStringLiteral("older"));
    repo.writeFile(QStringLiteral("b.txt"), "b stashed\n");
    repo.stash(QStringLiteral("newer"));
    // After the fixture, stash@{0} is "newer" and stash@{1} is "older".
    repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
    repo.writeFile(QStringLiteral("u.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("build.log"), "ignored\n");
}

// One case is run against both twins. `status` and `error` are the exit code and exact stderr
// expected from pallix-cli. `extraChange` runs on both twins after the fixture.
struct StashCliCase {
    const char* name;
    QStringList cliArguments;
    QStringList gitArguments;  // empty: git does nothing
    int status;
    QString error;
    std::function<void(TempRepo&)> extraChange;
};

// gtest's PrintToStringParamName uses this output as the test name, so each name must be a valid
// identifier.
void PrintTo(const StashCliCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// pallix-cli takes a bare index where git takes stash@{n}; a missing index means stash@{0}. Only
// two stashes exist, so index 2 is past the end. In the two cases that git does not run,
// pallix-cli must leave the repository untouched. A pop that conflicts leaves the stash in place
// in git, so pallix-cli's list must match.
const StashCliCase stashCases[] = {
    {"pushEverythingWithAMessage", words("stash push -m wip --include-untracked"),
     words("stash push --quiet --include-untracked -m wip"), 0, {}, {}},
    {"pushOnePath", words("stash push -- a.txt"), words("stash push --quiet -- a.txt"), 0, {}, {}},
    {"apply", words("stash apply 1"), words("stash apply --quiet stash@{1}"), 0, {}, {}},
    {"pop", words("stash pop 1"), words("stash pop --quiet stash@{1}"), 0, {}, {}},
    {"drop", words("stash drop 1"), words("stash drop --quiet stash@{1}"), 0, {}, {}},
    {"dropPastTheEnd", words("stash drop 2"), {}, 1, QStringLiteral("Stash index 2 is out of range.\n"), {}},
    {"applyOverLocalChanges", words("stash apply"), {}, 1,
     QStringLiteral("Your uncommitted changes would be overwritten: b.txt. Commit or stash them first.\n"),
     [](TempRepo& repo) { repo.writeFile(QStringLiteral("b.txt"), "b local\n"); }},
    {"popThatConflictsKeepsTheStash", words("stash pop"), words("stash pop --quiet stash@{0}"), 1,
     QStringLiteral("There are conflicts to resolve. Fix the conflicted files, then continue.\n"),
     [](TempRepo& repo) { repo.commitFile(QStringLiteral("b.txt"), "b committed\n", QStringLiteral("b")); }},
};

class StashCommands : public testing::TestWithParam<StashCliCase> {};

TEST_P(StashCommands, EndWhereGitEnds)
{
    const StashCliCase& testCase = GetParam();
    TempRepo ours;
    TempRepo theirs;
    // Both twins get the same fixture and extra change, so any difference comes from the commands
    // alone.
    for (TempRepo* repo : {&ours, &theirs}) {
        stashFixture(*repo);
        if (testCase.extraChange)
            testCase.extraChange(*repo);
    }
    const CliRun run = cliIn(ours, testCase.cliArguments);
    EXPECT_EQ(run.status, testCase.status) << run.err.toStdString();
    if (testCase.status != 0) {
        EXPECT_EQ(run.err, testCase.error);
    }
    // git's run is checked only when success is expected. The conflicting pop exits non-zero in
    // git as well, so it runs unchecked.
    if (!testCase.gitArguments.isEmpty() && testCase.status == 0)
        theirs.git(testCase.gitArguments);
    else if (!testCase.gitArguments.isEmpty())
        theirs.gitUnchecked(testCase.gitArguments);
    EXPECT_EQ(repositoryState(ours), repositoryState(theirs));
}

INSTANTIATE_TEST_SUITE_P(Cases, StashCommands, testing::ValuesIn(stashCases), testing::PrintToStringParamName());

// A failed status is reported without stopping the test. Output that does not parse gives an empty
// object.
QJsonObject jsonOf(const CliRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

QString revision(const TempRepo& repo, const QString& expression)
{
    return QString::fromUtf8(repo.git({QStringLiteral("rev-parse"), expression})).trimmed();
}

TEST(SnapshotCommand, KeepsTheWorkTreeAndStashesWhatGitWould)
{
    TempRepo ours;
    TempRepo theirs;
    for (TempRepo* repo : {&ours, &theirs})
        stashFixture(*repo);
    const QString before = ours.workTreeState();

    const QJsonObject saved = jsonOf(cliIn(ours, words("--json snapshot -m keep --include-untracked")));
    EXPECT_EQ(ours.workTreeState(), before) << "the work tree or the index changed";
    // The reported sha must be the new stash@{0}.
    EXPECT_EQ(saved.value(QStringLiteral("sha")).toString(), revision(ours, QStringLiteral("stash@{0}")));
    EXPECT_EQ(QString::fromUtf8(ours.git(words("stash list -1 --format=%gs"))), QStringLiteral("keep\n"));

    // git reaches the same trees by stashing and applying the stash back.
    theirs.git(words("stash push --quiet --include-untracked -m keep"));
    // --index restores the staged state as well, so git's work tree and index return to `before`.
    theirs.git(words("stash apply --quiet --index"));
    EXPECT_EQ(theirs.workTreeState(), before);
    // These compare the stash's tree, its first parent (the commit stashed on), its second
    // parent's tree (the index) and its third parent's tree (the untracked files).
    for (const char* part : {"^{tree}", "^1", "^2^{tree}", "^3^{tree}"}) {
        const QString expression = QStringLiteral("stash@{0}") + QString::fromLatin1(part);
        EXPECT_EQ(revision(ours, expression), revision(theirs, expression)) << part;
    }

    // On a clean tree there is nothing to save.
    ours.git(words("stash push --quiet --include-untracked"));
    const QString stashes = QString::fromUtf8(ours.git(words("stash list")));
    EXPECT_TRUE(jsonOf(cliIn(ours, words("--json snapshot --include-untracked"))).isEmpty());
    EXPECT_EQ(QString::fromUtf8(ours.git(words("stash list"))), stashes);
}

}  // namespace
