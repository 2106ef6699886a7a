#include "Core/WaitFor.h"
#include "Git/GitShell.h"
#include "support/RecordingGitRunner.h"
#include "support/TempRepo.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

using namespace pallix;
using pallix::test::RecordingGitRunner;

namespace {

const QString repoPath = QStringLiteral("/work/repo");

struct ShellFixture {
    std::shared_ptr<RecordingGitRunner> runner = std::make_shared<RecordingGitRunner>();
    GitShell shell{repoPath, runner, {{QStringLiteral("EXTRA"), QStringLiteral("1")}}};
};

GitShellError checkedFailure(GitShell& shell, QStringList arguments)
{
    try {
        waitForTask(shell.runChecked(std::move(arguments)));
    } catch (const GitShellError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a GitShellError";
    return GitShellError::gitNotFound();
}

// Collects what the shell logs while alive.
class LogCapture {
public:
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.GitShell.debug=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.GitShell.debug=false"));
    }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        s_lines.append((type == QtCriticalMsg ? QStringLiteral("E ") : QStringLiteral("D ")) + message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

TEST(GitShell, BuildsTheInvocationFromShellAndCall)
{
    ShellFixture fixture;
    fixture.runner->expect({QStringLiteral("apply"), QStringLiteral("--cached")});
    waitForTask(fixture.shell.runChecked({QStringLiteral("apply"), QStringLiteral("--cached")},
                                         {{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}}, QByteArray("patch")));

    const GitInvocation invocation = fixture.runner->invocations().value(0);
    EXPECT_EQ(invocation.workingDirectory, repoPath);
    EXPECT_EQ(invocation.shellEnvironment, (Environment{{QStringLiteral("EXTRA"), QStringLiteral("1")}}));
    EXPECT_EQ(invocation.environment, (Environment{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}}));
    EXPECT_EQ(invocation.input, QByteArray("patch"));

    const GitShell other = fixture.shell.withWorkingDirectory(QStringLiteral("/elsewhere"));
    EXPECT_EQ(other.workingDirectory(), QStringLiteral("/elsewhere"));
    EXPECT_EQ(other.runner(), fixture.shell.runner());
    EXPECT_EQ(other.extraEnvironment(), fixture.shell.extraEnvironment());
}

TEST(GitShell, UncheckedRunReturnsAnyExitStatus)
{
    ShellFixture fixture;
    fixture.runner->expect({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("a"),
                            QStringLiteral("b")},
                           {}, 1);
    const ShellResult result = waitForTask(fixture.shell.run(
        {QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.succeeded());
}

TEST(GitShell, CheckedRunFailsWithTheCommandAndItsMessage)
{
    ShellFixture fixture;
    const QString rejected = QStringLiteral(
        "To host:o/r.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs\n");
    fixture.runner->expect({QStringLiteral("push")}, {}, 1, rejected);
    fixture.runner->expect({}, {}, 128, QStringLiteral("hint: nothing useful\n"));

    const GitShellError push = checkedFailure(fixture.shell, {QStringLiteral("push")});
    EXPECT_EQ(push.kind(), GitShellError::Kind::nonZeroExit);
    EXPECT_EQ(push.command(), QStringLiteral("push"));
    EXPECT_EQ(push.exitCode(), 1);
    EXPECT_EQ(push.stderrText(), rejected);
    EXPECT_EQ(push.description(),
              QStringLiteral("The remote has commits you don't have yet. Pull them first, then push again."));

    const GitShellError empty = checkedFailure(fixture.shell, {});
    EXPECT_EQ(empty.command(), QString());
    EXPECT_EQ(empty.description(), QStringLiteral("git  failed."));
}

namespace {

struct LfsSignCase {
    const char* name;
    QStringList arguments;
    QString stderrText;
    GitShellError::Kind kind;
};

void PrintTo(const LfsSignCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const LfsSignCase lfsSignCases[] = {
    {"notAGitCommand", {QStringLiteral("lfs"), QStringLiteral("pull")},
     QStringLiteral("fatal: 'lfs' is not a git command. See 'git --help'."), GitShellError::Kind::lfsNotInstalled},
    {"filterCommandNotFound", {QStringLiteral("lfs"), QStringLiteral("pull")},
     QStringLiteral("git-lfs filter-process: git-lfs: command not found\nfatal: the remote end hung up"),
     GitShellError::Kind::lfsNotInstalled},
    {"notFoundOnThePath", {QStringLiteral("lfs"), QStringLiteral("pull")},
     QStringLiteral("This repository is configured for Git LFS but 'git-lfs' was not found on your path."),
     GitShellError::Kind::lfsNotInstalled},
    {"upperCaseWordsAreNotASign", {QStringLiteral("pull")}, QStringLiteral("GIT-LFS: COMMAND NOT FOUND"),
     GitShellError::Kind::nonZeroExit},
};

class GitShellMissingLfs : public testing::TestWithParam<LfsSignCase> {};

TEST_P(GitShellMissingLfs, IsRecognisedFromStandardError)
{
    ShellFixture fixture;
    fixture.runner->expect(GetParam().arguments, {}, 1, GetParam().stderrText);
    EXPECT_EQ(checkedFailure(fixture.shell, GetParam().arguments).kind(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Cases, GitShellMissingLfs, testing::ValuesIn(lfsSignCases), testing::PrintToStringParamName());

}  // namespace

TEST(GitShell, LogsEachRunAndEachFailure)
{
    ShellFixture fixture;
    fixture.runner->expect({QStringLiteral("status"), QStringLiteral("-s")});
    fixture.runner->expect({QStringLiteral("checkout"), QStringLiteral("x")}, {}, 1,
                           QStringLiteral("  error: pathspec 'x' did not match\n"));
    fixture.runner->expect({QStringLiteral("apply")}, {}, 1, QStringLiteral("error: corrupt patch\n"));
    LogCapture capture;

    waitForTask(fixture.shell.run({QStringLiteral("status"), QStringLiteral("-s")}));
    EXPECT_THROW(waitForTask(fixture.shell.runChecked({QStringLiteral("checkout"), QStringLiteral("x")})), GitShellError);
    EXPECT_THROW(waitForTask(fixture.shell.runChecked({QStringLiteral("apply")}, {}, QByteArray("p"))), GitShellError);

    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 10) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("D Running: git status -s"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^D Finished: git status -s \\[\\d+\\.\\d{3}s, exit 0\\]$"))
                    .match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("E stderr: error: pathspec 'x' did not match"));
    EXPECT_EQ(lines[5], QStringLiteral("E git checkout exited 1: error: pathspec 'x' did not match"));
    EXPECT_EQ(lines[9], QStringLiteral("E git apply (with input) exited 1: error: corrupt patch"));
}

// A token in a remote's URL shows in no log line and in no sentence.
TEST(GitShell, LogsAndSentencesCarryNoTokenOfAURL)
{
    ShellFixture fixture;
    const QString url = QStringLiteral("https://ann:tok3n@git.example.com/o/r.git");
    const QStringList clone{QStringLiteral("clone"), url, QStringLiteral("r")};
    fixture.runner->expect(clone, {}, 128,
                           QStringLiteral("Cloning into 'r'...\nfatal: unable to access '") + url
                               + QStringLiteral("/': The requested URL returned error: 403\n"));
    LogCapture capture;

    const GitShellError error = checkedFailure(fixture.shell, clone);

    const QStringList lines = capture.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("D Running: git clone https://git.example.com/o/r.git r"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("tok3n"))) << line.toStdString();
    EXPECT_EQ(error.description(), QStringLiteral("Unable to access 'https://git.example.com/o/r.git/': "
                                                  "The requested URL returned error: 403"));
}

TEST(GitShell, StreamsProgressOfARealClone)
{
    test::TempRepo origin;
    origin.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const GitShell shell(origin.path(), origin.runner());
    QMutex mutex;
    QString streamed;
    const QString target = origin.path() + QStringLiteral("-clone");
    const ShellResult result = waitForTask(shell.runStreaming(
        {QStringLiteral("clone"), QStringLiteral("--progress"), origin.path(), target}, {},
        [&](const QString& chunk) {
            QMutexLocker lock(&mutex);
            streamed += chunk;
        }));
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(streamed.contains(QStringLiteral("Cloning into"))) << streamed.toStdString();
    EXPECT_EQ(streamed, result.stderrText);
    QDir(target).removeRecursively();
}
