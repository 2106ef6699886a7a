// Commits: the exact vector and read-back on the recording runner, the
// blank-message pre-check, and real commits and amends.
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/LogParser.h"
#include "Repository/GitRepository.h"
#include "support/RepositoryLog.h"
#include "support/RepositoryOnRecorder.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pallix;
using pallix::test::RepositoryLog;
using pallix::test::RepositoryOnRecorder;
using pallix::test::TempRepo;

namespace {

// Tests history().commit. On the recording runner the call order is a HEAD^{commit} probe, the
// commit vector, a current-branch re-read, and then a commit-detail log of HEAD that is parsed
// into the returned CommitInfo. detailRecord builds that log output, and expectError checks the
// kind and text of a thrown GitRepositoryError. A blank message must fail before any git call, and
// a read-back that fails or prints nothing must become commitReadbackFailed. The real-repository
// tests cover commit, amend, sign-off, the nothing-staged message, and a body too long for one
// argument. newSHA is the id the scripted read-back reports.
const QString newSHA(40, QLatin1Char('c'));

// One record of the commit-detail format.
QString detailRecord(const QString& sha, const QString& subject, const QString& body)
{
    // The fields are NUL-separated and NUL-terminated: id, subject, body, author name, email and
    // time, the same three for the committer, one parent id, and a final "N". Their order must
    // match what LogParser reads for commitDetailArguments.
    const QChar nul(0);
    const QStringList fields{sha, subject, body, QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
                             QStringLiteral("1705312800"), QStringLiteral("Ada"),
                             QStringLiteral("ada@example.com"), QStringLiteral("1705312800"),
                             QString(40, QLatin1Char('a')), QStringLiteral("N")};
    return fields.join(nul) + nul;
}

void expectError(const std::function<void()>& run, GitRepositoryError::Kind kind, const QString& text)
{
    // ADD_FAILURE catches the case where nothing throws. An exception of any other type escapes
    // and fails the test on its own.
    try {
        run();
        ADD_FAILURE() << "expected: " << text.toStdString();
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(error.description(), text);
    }
}

}  // namespace

TEST(GitRepositoryCommits, VectorReadBackAndLogLines)
{
    struct Case {
        const char* name;
        QString message, body;
        bool amend, sign, signOff;
        QStringList vector;
        QString operation;
    };
    const QString c = QStringLiteral("commit"), m = QStringLiteral("-m");
    // The message is trimmed, so "  Fix the parser \n" becomes "Fix the parser". A body made only
    // of whitespace is left out. Otherwise the subject, a blank line and the body go into one -m
    // argument. The flags follow in the order --amend, -S, --signoff, and the log word is "amend"
    // instead of "commit" when amending.
    const Case cases[] = {
        {"plain, message trimmed", QStringLiteral("  Fix the parser \n"), QString(), false, false, false,
         {c, m, QStringLiteral("Fix the parser")}, c},
        {"blank body left out", QStringLiteral("Subject"), QStringLiteral(" \n\t"), false, false, false,
         {c, m, QStringLiteral("Subject")}, c},
        {"body, amend, signed, signed off", QStringLiteral("Subject"), QStringLiteral("Why it changed."), true, true,
         true,
         {c, m, QStringLiteral("Subject\n\nWhy it changed."), QStringLiteral("--amend"), QStringLiteral("-S"),
          QStringLiteral("--signoff")},
         QStringLiteral("amend")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
        // The probe of HEAD^{commit} comes before the commit itself, and here it succeeds with
        // exit 0.
        fixture.runner->expect({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("HEAD^{commit}")});
        fixture.runner->expect(testCase.vector);
        fixture.expectCurrentBranchRead();
        fixture.runner->expect(LogParser::commitDetailArguments(QStringLiteral("HEAD")),
                               detailRecord(newSHA, QStringLiteral("Subject"), testCase.body));
        RepositoryLog log;
        const CommitInfo commit = waitForTask(fixture.repository->history().commit(testCase.message, testCase.body,
                                                                         testCase.amend, testCase.sign,
                                                                         testCase.signOff));
        fixture.runner->verify();
        EXPECT_EQ(commit.id, newSHA);
        // The second log line carries the id taken from the read-back.
        EXPECT_EQ(log.lines(), QStringList({testCase.operation + QStringLiteral(" in r"),
                                            testCase.operation + QStringLiteral(" succeeded: ") + newSHA +
                                                QStringLiteral(" in r")}));
    }
}

TEST(GitRepositoryCommits, BlankMessageFailsWithoutRunningGit)
{
    for (const QString& message : {QString(), QStringLiteral("  \n"), QStringLiteral("\t\n\n ")}) {
        RepositoryOnRecorder fixture;
        // This counts the calls made while opening the repository, so any call made by commit
        // would show up as a larger count.
        const qsizetype opened = fixture.runner->invocations().size();
        RepositoryLog log;
        expectError([&] { waitForTask(fixture.repository->history().commit(message, QStringLiteral("body"), false, false, false)); },
                    GitRepositoryError::Kind::invalidCommitMessage, QStringLiteral("A commit message is required."));
        EXPECT_EQ(fixture.runner->invocations().size(), opened) << "git ran";
        // The refusal still writes one log line.
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Commit attempted with empty message in r")});
    }
}

TEST(GitRepositoryCommits, UnreadableNewCommitFailsWithReadbackError)
{
    struct Case {
        const char* name;
        QString output;
        int exitCode;
    };
    // A failing log and a successful log with empty output must give the same read-back error,
    // even though the commit itself has already gone through.
    const Case cases[] = {
        {"log fails", QString(), 128},
        {"log prints nothing", QString(), 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
        fixture.runner->expect({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("HEAD^{commit}")});
        fixture.runner->expect({QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("x")});
        fixture.expectCurrentBranchRead();
        fixture.runner->expect(LogParser::commitDetailArguments(QStringLiteral("HEAD")), testCase.output,
                               testCase.exitCode);
        expectError([&] { waitForTask(fixture.repository->history().commit(QStringLiteral("x"), {}, false, false, false)); },
                    GitRepositoryError::Kind::commitReadbackFailed,
                    QStringLiteral("Failed to read back the newly created commit."));
        fixture.runner->verify();
    }
}

// A real commit and an amend of it: git's HEAD is what commit returns and
// what currentBranch publishes; the amend replaces the commit.
TEST(GitRepositoryCommits, CommitAndAmendOnARealRepository)
{
    TempRepo repo;
    // base is the parent that both the commit and its amend must have.
    const QString base = repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));

    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    const CommitInfo made = waitForTask(
        repository->history().commit(QStringLiteral("Change a"), QStringLiteral("Line one.\nLine two."), false, false, true));
    EXPECT_EQ(made.id, repo.head());
    EXPECT_EQ(made.parentIDs, QStringList{base});
    EXPECT_EQ(made.summary, QStringLiteral("Change a"));
    // With signOff set, a Signed-off-by trailer carrying the TempRepo's configured identity
    // follows the body after a blank line.
    EXPECT_EQ(made.body(), QStringLiteral("Line one.\nLine two.\n\nSigned-off-by: Charles Babbage <charles@example.com>"));
    EXPECT_EQ(repository->currentBranch()->targetSHA, made.id);

    // The amend, made with nothing newly staged, replaces made. Its parent stays base, and
    // currentBranch moves to the new id.
    const CommitInfo amended = waitForTask(repository->history().commit(QStringLiteral("Change a, amended"), {}, true, false, false));
    EXPECT_EQ(amended.id, repo.head());
    EXPECT_NE(amended.id, made.id);
    EXPECT_EQ(amended.parentIDs, QStringList{base});
    EXPECT_EQ(amended.message(), QStringLiteral("Change a, amended"));
    EXPECT_EQ(repository->currentBranch()->targetSHA, amended.id);

    // Nothing staged: git says why on standard output only.
    try {
        // The description is the repository's wording of git's nothing-to-commit report, and HEAD
        // must stay where it was.
        waitForTask(repository->history().commit(QStringLiteral("Empty"), {}, false, false, false));
        ADD_FAILURE() << "an empty commit went through";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("There is nothing to commit: no changes are staged. Stage the changes to commit first."));
    }
    EXPECT_EQ(repo.head(), amended.id);
}

// A message longer than the kernel takes as one argument still commits, whole.
TEST(GitRepositoryCommits, MessageOverTheArgumentLimitGoesThroughStandardInput)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    QString body;
    // Numbered lines are added until the body holds at least 200 * 1024 characters. The chop then
    // removes the last newline.
    for (int line = 0; body.size() < 200 * 1024; ++line)
        body += QStringLiteral("Line %1 of a long generated explanation.\n").arg(line);
    body.chop(1);

    const CommitInfo made = waitForTask(repository->history().commit(QStringLiteral("Long"), body, false, false, false));

    EXPECT_EQ(made.id, repo.head());
    const QByteArray stored = repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")});
    // The stored message is the subject, a blank line and the body. It is expected back with two
    // trailing newlines, as log -1 --format=%B prints it.
    EXPECT_EQ(stored, (QStringLiteral("Long\n\n") + body + QStringLiteral("\n\n")).toUtf8());
}
