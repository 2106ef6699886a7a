#include "Process/ProcessError.h"
#include "Process/ProcessRunner.h"

#include "Core/WaitFor.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <mutex>
#include <ostream>
#include <thread>

#include <csignal>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pallix;

namespace {

ProcessRunner::Launch shell(const QString& script, QStringList extraArguments = {})
{
    QStringList arguments{QStringLiteral("-c"), script, QStringLiteral("sh")};
    arguments += extraArguments;
    return ProcessRunner::Launch{QStringLiteral("/bin/sh"), arguments, {},
                                 {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}}};
}

ProcessRunner::Output runToEnd(ProcessRunner::Launch launch, std::optional<QByteArray> input = std::nullopt)
{
    return waitForTask(ProcessRunner::run(std::move(launch), std::move(input)));
}

struct DrainCase {
    const char* name;
    const char* script;
};

void PrintTo(const DrainCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const DrainCase drainCases[] = {
    {"standardErrorFirst", "head -c 3000000 /dev/zero >&2; head -c 5000000 /dev/zero"},
    {"standardOutputFirst", "head -c 5000000 /dev/zero; head -c 3000000 /dev/zero >&2"},
    {"bothAtOnce", "head -c 3000000 /dev/zero >&2 & head -c 5000000 /dev/zero; wait"},
};

}  // namespace

class ProcessRunnerDrain : public testing::TestWithParam<DrainCase> {};

// A child filling one pipe while we wait on the other would hang a naive
// reader; every order must complete with every byte.
TEST_P(ProcessRunnerDrain, MegabytesOnBothStreams)
{
    const ProcessRunner::Output output = runToEnd(shell(QString::fromLatin1(GetParam().script)));
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.stdoutData.size(), 5000000);
    EXPECT_EQ(output.stderrData.size(), 3000000);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessRunnerDrain, testing::ValuesIn(drainCases), testing::PrintToStringParamName());

// cat echoes while we are still writing: input and output must flow together.
TEST(ProcessRunner, FeedsLargeStandardInputWhileDrainingOutput)
{
    QByteArray input;
    for (int i = 0; i < 400000; ++i)
        input += QByteArray::number(i) + '\n';
    const ProcessRunner::Output output = runToEnd(shell(QStringLiteral("cat")), input);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.stdoutData, input);

    const ProcessRunner::Output empty = runToEnd(shell(QStringLiteral("wc -c")), QByteArray());
    EXPECT_EQ(empty.stdoutData.trimmed(), "0");
}

TEST(ProcessRunner, ChildThatIgnoresItsInputStillFinishes)
{
    const ProcessRunner::Output output = runToEnd(shell(QStringLiteral("exit 4")), QByteArray(8 << 20, 'x'));
    EXPECT_EQ(output.status, 4);
}

namespace {

struct ExitCase {
    const char* name;
    const char* script;
    int status;
};

void PrintTo(const ExitCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const ExitCase exitCases[] = {
    {"success", "exit 0", 0},
    {"failure", "exit 1", 1},
    {"highest", "exit 255", 255},
    {"killedBySignal", "kill -TERM $$", 128 + 15},
};

}  // namespace

class ProcessRunnerExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ProcessRunnerExit, ReportsTheStatus)
{
    EXPECT_EQ(runToEnd(shell(QString::fromLatin1(GetParam().script))).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessRunnerExit, testing::ValuesIn(exitCases), testing::PrintToStringParamName());

TEST(ProcessRunner, PassesArgumentsAndEnvironmentExactly)
{
    const QStringList arguments = {QStringLiteral("two words"), QString(), QStringLiteral("$HOME"),
                                   QStringLiteral("*"), QStringLiteral("quote\"d 'x'"), QStringLiteral("-n"),
                                   QStringLiteral("ünï\tcode")};
    const ProcessRunner::Output printed =
        runToEnd(shell(QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\"; done"), arguments));
    QByteArray expected;
    for (const QString& argument : arguments)
        expected += argument.toUtf8() + '\0';
    EXPECT_EQ(printed.stdoutData, expected);

    ProcessRunner::Launch env{QStringLiteral("/usr/bin/env"), {}, {}, {{QStringLiteral("ONLY"), QStringLiteral("this")}}};
    EXPECT_EQ(runToEnd(env).stdoutData, "ONLY=this\n");
}

TEST(ProcessRunner, RunsInTheGivenDirectory)
{
    QTemporaryDir directory;
    ProcessRunner::Launch launch = shell(QStringLiteral("pwd -P"));
    launch.workingDirectory = directory.path();
    EXPECT_EQ(runToEnd(launch).stdoutData.trimmed(), QFileInfo(directory.path()).canonicalFilePath().toUtf8());
}

TEST(ProcessRunner, LaunchFailureIsThrown)
{
    ProcessRunner::Launch launch{QStringLiteral("/nonexistent/git"), {}, {}, {}};
    try {
        runToEnd(launch);
        FAIL() << "expected a launch error";
    } catch (const ProcessLaunchError& error) {
        EXPECT_EQ(error.executable(), QStringLiteral("/nonexistent/git"));
        EXPECT_EQ(error.description(), QStringLiteral("Could not run '/nonexistent/git': No such file or directory."));
    }
}

TEST(ProcessRunner, StreamsStandardErrorInBoundedChunks)
{
    std::mutex mutex;
    QList<QByteArray> chunks;
    const auto sink = [&](QByteArrayView chunk) {
        std::lock_guard lock(mutex);
        chunks.append(chunk.toByteArray());
    };
    const ProcessRunner::Output output = waitForTask(
        ProcessRunner::runStreaming(shell(QStringLiteral("head -c 20000 /dev/zero | tr '\\0' e >&2; echo done")), sink));
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.stdoutData, "done\n");
    EXPECT_EQ(output.stderrData, QByteArray(20000, 'e'));
    EXPECT_GE(chunks.size(), 5);
    QByteArray joined;
    for (const QByteArray& chunk : chunks) {
        EXPECT_LE(chunk.size(), ProcessRunner::stderrChunkSize);
        joined += chunk;
    }
    EXPECT_EQ(joined, output.stderrData);
}

// The child announces itself on stderr and then waits forever; the chunk must
// reach us while it runs, and cancelling must end it with SIGTERM.
TEST(ProcessRunner, CancellingAStreamingRunTerminatesTheChild)
{
    const CancellationToken cancellation = CancellationToken::make();
    const auto sink = [&](QByteArrayView chunk) {
        if (chunk.contains("waiting"))
            cancellation.cancel();
    };
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runStreaming(
        shell(QStringLiteral("echo waiting >&2; exec tail -f /dev/null")), sink, cancellation));
    EXPECT_EQ(output.status, 128 + 15);
    EXPECT_EQ(output.stderrData, "waiting\n");
}

// git's helpers (a transport, a remote helper) inherit its standard error and
// may outlive it; a cancelled run must still come back once git itself is gone.
TEST(ProcessRunner, CancellingReturnsWhileAGrandchildHoldsThePipes)
{
    const CancellationToken cancellation = CancellationToken::make();
    const auto sink = [&](QByteArrayView chunk) {
        if (chunk.contains("waiting"))
            cancellation.cancel();
    };
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runStreaming(
        shell(QStringLiteral("tail -f /dev/null & echo \"waiting $!\" >&2; wait")), sink, cancellation));
    const pid_t grandchild = output.stderrData.trimmed().split(' ').value(1).toInt();
    ASSERT_GT(grandchild, 0) << output.stderrData.toStdString();
    ::kill(grandchild, SIGKILL);
    EXPECT_EQ(output.status, 128 + 15);
    EXPECT_EQ(output.stderrData, "waiting " + QByteArray::number(grandchild) + '\n');
}

// A pull's fetch or rebase must not carry on alone: what the child started
// is sent SIGTERM with it.
TEST(ProcessRunner, CancellingEndsWhatTheChildStarted)
{
    const CancellationToken cancellation = CancellationToken::make();
    const auto sink = [&](QByteArrayView chunk) {
        if (chunk.contains("waiting"))
            cancellation.cancel();
    };
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runStreaming(
        shell(QStringLiteral("tail -f /dev/null & echo \"waiting $!\" >&2; wait")), sink, cancellation));
    const pid_t grandchild = output.stderrData.trimmed().split(' ').value(1).toInt();
    ASSERT_GT(grandchild, 0) << output.stderrData.toStdString();
    // Readable once the process has ended, whoever its parent now is.
    const int exited = int(::syscall(SYS_pidfd_open, grandchild, 0));
    if (exited >= 0) {
        pollfd wait{exited, POLLIN, 0};
        EXPECT_EQ(::poll(&wait, 1, -1), 1);
        ::close(exited);
    }
}

// A pull that is stopped after it began to merge or rebase lets that local git
// command finish, and comes back only once it has: the repository is then
// either as before or merged, never half-way.
TEST(ProcessRunner, CancellingLetsALocalGitCommandFinish)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("gate"));
    const QString result = folder.filePath(QStringLiteral("result"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CancellationToken cancellation = CancellationToken::make();
    std::thread opener;
    const auto sink = [&](QByteArrayView chunk) {
        if (!chunk.contains("waiting"))
            return;
        cancellation.cancel();
        // Lets the local command go on only after the cancellation.
        opener = std::thread([fifo] {
            QFile gate(fifo);
            if (gate.open(QIODevice::WriteOnly))
                gate.write("finished\n");
        });
    };
    // Git appends "$@" to a shell alias; the "#" makes that a comment. The
    // alias itself says it is waiting, so git is surely running by then (a
    // shell that has not yet started git is not a git command and is ended).
    const QString local = QStringLiteral(
        "git -c alias.wait='!echo waiting >&2; cat \"$1\" > \"$2\" #' wait \"$1\" \"$2\"");
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runStreaming(
        shell(local + QStringLiteral(" & wait"), {fifo, result}), sink, cancellation));
    opener.join();
    EXPECT_EQ(output.status, 128 + 15);
    QFile written(result);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "finished\n");
}

// Each child of the command layer is either ours to stop (our terminal, our
// process group) or on its own, in a session of its own.
TEST(ProcessRunner, ChildThatRunsToCompletionHasItsOwnSession)
{
    // Fields after the command name: state, parent, group, session.
    const auto sessionAndPid = [](ProcessRunner::ChildTie tie) {
        ProcessRunner::Launch launch = shell(QStringLiteral("echo $$; cut -d ')' -f 2 /proc/$$/stat"));
        launch.tie = tie;
        const QList<QByteArray> lines = runToEnd(launch).stdoutData.split('\n');
        const QList<QByteArray> fields = lines.value(1).trimmed().split(' ');
        return std::make_pair(fields.value(3).toInt(), lines.value(0).toInt());
    };
    const auto [ownSession, ownPid] = sessionAndPid(ProcessRunner::ChildTie::runsToCompletion);
    EXPECT_EQ(ownSession, ownPid);
    const auto [sharedSession, childPid] = sessionAndPid(ProcessRunner::ChildTie::endsWithUs);
    EXPECT_EQ(sharedSession, ::getsid(0));
    EXPECT_NE(sharedSession, childPid);
}

TEST(ProcessRunner, CancelledBeforeStartStillReturnsTheStatus)
{
    const CancellationToken cancellation = CancellationToken::make();
    cancellation.cancel();
    const ProcessRunner::Output output = waitForTask(
        ProcessRunner::runStreaming(shell(QStringLiteral("exec tail -f /dev/null")), {}, cancellation));
    EXPECT_EQ(output.status, 128 + 15);
}

TEST(ProcessRunner, ManyRunsAtOnce)
{
    std::vector<QCoro::Task<ProcessRunner::Output>> tasks;
    for (int i = 0; i < 40; ++i)
        tasks.push_back(ProcessRunner::run(shell(QStringLiteral("echo $1"), {QString::number(i)})));
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(waitForTask(std::move(tasks[i])).stdoutData, QByteArray::number(qulonglong(i)) + '\n');
}

namespace {

// Output handed over while the child still runs: the sink ends a child that
// would otherwise never exit, once it has seen its first line.
// A background read comes at full speed until its first output is handed on,
// then gives way to the interface: the child and the thread that reads it.
// Other reads run at our priority.
TEST(ProcessRunnerReading, BackgroundReadGivesWayAfterItsFirstOutput)
{
    const QByteArray ours = QByteArray::number(::getpriority(PRIO_PROCESS, 0));
    const QByteArray lowered = QByteArray::number(std::min(ours.toInt() + 10, 19));
    // Prints its niceness, looks again until it changes (a bounded number of
    // times), and prints it again.
    const QString script = QStringLiteral(
        "niceness() { cut -d ' ' -f 19 /proc/$$/stat; }; first=$(niceness); echo $first; i=0; "
        "while [ $i -lt 20000 ] && [ \"$(niceness)\" = \"$first\" ]; do i=$((i+1)); done; niceness");
    for (const bool background : {false, true}) {
        ProcessRunner::Launch launch = shell(background ? script : QStringLiteral("cut -d ' ' -f 19 /proc/$$/stat"));
        launch.lowPriority = background;
        QByteArray printed;
        int readerNiceness = 0;
        const ProcessRunner::Output output =
            waitForTask(ProcessRunner::runReading(launch, [&](QByteArrayView chunk) {
                printed += chunk;
                readerNiceness = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
            }, {}));
        ASSERT_EQ(output.status, 0) << output.stderrData.toStdString();
        EXPECT_EQ(printed.split('\n').first(), ours);
        EXPECT_EQ(printed.trimmed().split('\n').last(), background ? lowered : ours);
        if (background) {
            EXPECT_EQ(QByteArray::number(readerNiceness), lowered);
        }
    }
}

TEST(ProcessRunnerReading, HandsOutputOverWhileTheChildRuns)
{
    const CancellationToken cancellation = CancellationToken::make();
    QByteArray received;
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runReading(
        shell(QStringLiteral("echo first; exec tail -f /dev/null")),
        [&](QByteArrayView chunk) {
            received.append(chunk);
            if (received.contains('\n'))
                cancellation.cancel();
        },
        cancellation));
    EXPECT_EQ(received, "first\n");
    EXPECT_TRUE(output.stdoutData.isEmpty());
    EXPECT_EQ(output.status, 128 + 15);
}

TEST(ProcessRunnerReading, LongOutputArrivesWholeInPiecesAndIsNotKept)
{
    QByteArray received;
    int pieces = 0;
    const ProcessRunner::Output output = waitForTask(ProcessRunner::runReading(
        shell(QStringLiteral("seq 1 400000; echo err >&2")),
        [&](QByteArrayView chunk) {
            received.append(chunk);
            ++pieces;
        }));
    EXPECT_EQ(output.status, 0);
    EXPECT_TRUE(output.stdoutData.isEmpty());
    EXPECT_EQ(output.stderrData, "err\n");
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(received.startsWith("1\n2\n3\n"));
    EXPECT_TRUE(received.endsWith("\n399999\n400000\n"));
    EXPECT_EQ(received.count('\n'), 400000);
}

}  // namespace
