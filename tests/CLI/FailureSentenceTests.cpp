// A revision that names nothing fails with one sentence that says so, not
// with git's lines and hints.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::CliRun;
using pallix::test::TempRepo;

namespace {

// Two blobs whose SHA-1 ids both start with "6d80".
const char* const ambiguousPrefix = "6d80";

// One row of the table: name labels the test and its printed value, command is handed to
// pallix-cli as its arguments, and sentence is all of standard error that is expected, minus the
// final newline.
struct SentenceCase {
    const char* name;
    QStringList command;
    QString sentence;
};

// Lets gtest print a row by its name when the row fails, rather than dumping the struct's bytes.
void PrintTo(const SentenceCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailureSentenceTest : public testing::TestWithParam<SentenceCase> {
protected:
    // Runs once for the whole suite, so all rows share one repository. This is sound only because
    // each row also checks that the work tree is left unchanged. Two commits give HEAD a parent,
    // which makes HEAD~999 a walk past the root rather than an unborn branch.
    static void SetUpTestSuite()
    {
        repo = std::make_unique<TempRepo>();
        repo->commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repo->commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("second"));
        // hash-object -w stores each blob in the object database without committing it. History
        // and work tree stay as the two commits left them, while the prefix now matches two
        // objects.
        for (const QByteArray& content : {QByteArray("ambiguous 83\n"), QByteArray("ambiguous 258\n")})
            repo->git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, content);
    }

    static void TearDownTestSuite() { repo.reset(); }

    static std::unique_ptr<TempRepo> repo;
};

std::unique_ptr<TempRepo> FailureSentenceTest::repo;

TEST_P(FailureSentenceTest, SaysWhatWasNotFoundInOneSentence)
{
    // Snapshot taken before the run. Comparing it afterwards catches a failing command that still
    // changed files, which would also spoil the later rows that share this repository.
    const QString before = repo->workTreeState();
    const CliRun run = test::cliIn(*repo, GetParam().command);

    // The exit status must be 1 and standard error exactly the sentence plus one newline, so any
    // extra line passed through from git fails the comparison.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, GetParam().sentence + QLatin1Char('\n'));
    EXPECT_EQ(repo->workTreeState(), before);
}

QString missing(const char* name)
{
    // The sentence expected from write commands. For example, missing("HEAD~999") gives "No
    // commit, branch or tag named 'HEAD~999' was found."
    return QStringLiteral("No commit, branch or tag named '%1' was found.").arg(QLatin1String(name));
}

// Built once from ambiguousPrefix, so the prefix in the expected sentence always matches the one
// passed in the commands.
const QString ambiguous =
    QStringLiteral("The short hash '%1' matches more than one object; give more of its characters.")
        .arg(QLatin1String(ambiguousPrefix));

// The lambda names each test after its row, for example
// CLI/FailureSentenceTest.SaysWhatWasNotFoundInOneSentence/showMissing, so row names must be
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    CLI, FailureSentenceTest,
    testing::Values(
        // Read commands look the revision up before git runs.
        SentenceCase{"showMissing", {QStringLiteral("show"), QStringLiteral("nope")}, QStringLiteral("Commit 'nope' not found.")},
        SentenceCase{"showPastTheRoot", {QStringLiteral("show"), QStringLiteral("HEAD~999")},
                     QStringLiteral("Commit 'HEAD~999' not found.")},
        SentenceCase{"showAmbiguous", {QStringLiteral("show"), QLatin1String(ambiguousPrefix)}, ambiguous},
        SentenceCase{"diffCommitPastTheRoot", {QStringLiteral("diff-commit"), QStringLiteral("HEAD~999")},
                     QStringLiteral("Commit 'HEAD~999' not found.")},
        SentenceCase{"filesInCommitAmbiguous", {QStringLiteral("files-in-commit"), QLatin1String(ambiguousPrefix)},
                     ambiguous},
        SentenceCase{"logOfAMissingBranch", {QStringLiteral("log"), QStringLiteral("--branch"), QStringLiteral("nope")},
                     QStringLiteral("Branch 'nope' not found.")},
        SentenceCase{"unknownBaseBranch",
                     {QStringLiteral("ahead-behind"), QStringLiteral("--base"), QStringLiteral("nope")},
                     QStringLiteral("Branch 'nope' not found.")},
        SentenceCase{"compareWithAMissingBase", {QStringLiteral("compare"), QStringLiteral("nope"), QStringLiteral("main")},
                     QStringLiteral("Branch 'nope' not found.")},
        SentenceCase{"numstatPastTheRoot", {QStringLiteral("numstat"), QStringLiteral("HEAD~999..HEAD")},
                     QStringLiteral("Commit 'HEAD~999' not found.")},
        SentenceCase{"shortstatMissing", {QStringLiteral("shortstat"), QStringLiteral("nope")},
                     QStringLiteral("Commit 'nope' not found.")},
        SentenceCase{"resetPastTheRoot", {QStringLiteral("reset"), QStringLiteral("HEAD~999")},
                     QStringLiteral("Commit 'HEAD~999' not found.")},
        // Writes hand the name to git; its refusal becomes the sentence.
        SentenceCase{"checkoutMissing", {QStringLiteral("checkout"), QStringLiteral("nope")}, missing("nope")},
        SentenceCase{"branchFromMissing",
                     {QStringLiteral("branch"), QStringLiteral("create"), QStringLiteral("x"), QStringLiteral("--from"),
                      QStringLiteral("HEAD~999")},
                     missing("HEAD~999")},
        SentenceCase{"tagAtMissing",
                     {QStringLiteral("tag"), QStringLiteral("create"), QStringLiteral("t"), QStringLiteral("--at"),
                      QStringLiteral("nope")},
                     missing("nope")},
        SentenceCase{"mergeMissing", {QStringLiteral("merge"), QStringLiteral("nope")}, missing("nope")},
        SentenceCase{"rebaseOntoMissing", {QStringLiteral("rebase"), QStringLiteral("nope")}, missing("nope")},
        SentenceCase{"cherryPickMissing", {QStringLiteral("cherry-pick"), QStringLiteral("nope")}, missing("nope")},
        SentenceCase{"revertAmbiguous", {QStringLiteral("revert"), QLatin1String(ambiguousPrefix)}, ambiguous},
        SentenceCase{"archiveMissing", {QStringLiteral("archive"), QStringLiteral("nope"), QStringLiteral("out.zip")},
                     missing("nope")}),
    [](const testing::TestParamInfo<SentenceCase>& info) { return std::string(info.param.name); });

}  // namespace
