// What running git through GitShell costs next to the plain C a programmer
// would write for the same child: fork + execve + a pipe read to end of file
// + waitpid, and, for bulk output, a shell with redirections.
//
// Each Pallix benchmark has a baseline twin with the same name but for the
// last part ("pallix" against "fork" or "shell"); bench/compare-process.sh
// turns the pairs into ratios. Every timing is wall-clock time: the work
// happens in child processes and on the runner's worker threads.

#include "BenchSupport.h"
#include "Core/WaitFor.h"
#include "Git/GitShell.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace pallix {

namespace {

using namespace bench;

constexpr int concurrentCalls = 32;
constexpr int blobCount = 50;
constexpr qsizetype blobSize = 1024 * 1024;
constexpr size_t readSize = 64 * 1024;

// ---------------------------------------------------------------------------
// Shared fixtures.

// A repository holding `blobCount` blobs of incompressible bytes, and the list
// of their ids as `cat-file --batch` reads it.
struct BlobRepository {
    QString path;
    QString idsFile;
    QByteArray ids;
    qint64 batchOutputSize = 0;  // what `cat-file --batch` prints for `ids`
};

// Made with git alone, through the setup runner.
BlobRepository makeBlobRepository(const Scratch& scratch)
{
    BlobRepository repository;
    repository.path = scratch.path(QStringLiteral("blobs"));
    repository.idsFile = scratch.path(QStringLiteral("blob-ids"));
    const QString blobFile = scratch.path(QStringLiteral("blob"));
    scratch.git({QStringLiteral("init"), QStringLiteral("--quiet"), repository.path}, scratch.root());

    QRandomGenerator random(20240115);
    QByteArray blob(blobSize, Qt::Uninitialized);
    for (int i = 0; i < blobCount; ++i) {
        random.fillRange(reinterpret_cast<quint32*>(blob.data()), blob.size() / qsizetype(sizeof(quint32)));
        writeFile(blobFile, blob);
        const QByteArray id =
            scratch.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")},
                        repository.path, blobFile)
                .trimmed();
        repository.ids += id + '\n';
        // "<id> blob <size>\n<content>\n"
        repository.batchOutputSize += id.size() + 6 + QByteArray::number(blobSize).size() + 1 + blobSize + 1;
    }
    QFile::remove(blobFile);
    writeFile(repository.idsFile, repository.ids);
    return repository;
}

// The scratch folder, an empty work folder for `git --version`, and the
// blob repository.
class Context {
public:
    Context() { QDir().mkpath(workDirectory()); }

    const Scratch& scratch() const { return m_scratch; }
    QString workDirectory() const { return m_scratch.path(QStringLiteral("work")); }

    // The isolation comes in as the shell's own variables, as an application
    // gives its shell the user's settings.
    GitShell shell(const QString& directory) const
    {
        return GitShell(directory, std::make_shared<LocalGitRunner>(gitPath), m_scratch.isolation());
    }

    // Made on first use, so that a filtered run that skips the throughput
    // benchmarks does not write 50 MB.
    const BlobRepository& blobs()
    {
        if (!m_blobs)
            m_blobs = makeBlobRepository(m_scratch);
        return *m_blobs;
    }

private:
    Scratch m_scratch;
    std::optional<BlobRepository> m_blobs;
};

// Reports the time of one call: time per iteration over calls per iteration.
void countCalls(benchmark::State& state, int callsPerIteration)
{
    state.counters["per_call"] = benchmark::Counter(
        callsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
}

const QStringList versionArguments{QStringLiteral("--version")};

bool isVersionOutput(const ShellResult& result)
{
    return result.succeeded() && result.stdoutData.startsWith("git version ");
}

// ---------------------------------------------------------------------------
// Per-call cost: `git --version`, one at a time.

void versionSequentialPallix(benchmark::State& state, Context& context)
{
    const GitShell shell = context.shell(context.workDirectory());
    for (auto _ : state) {
        const ShellResult result = waitForTask(shell.run(versionArguments));
        if (!isVersionOutput(result)) {
            state.SkipWithError("git --version failed");
            break;
        }
    }
    countCalls(state, 1);
}

void versionSequentialFork(benchmark::State& state, Context& context)
{
    const ChildCall call = context.scratch().gitCall(versionArguments, context.workDirectory());
    for (auto _ : state) {
        if (runToPipe(call) <= 0) {
            state.SkipWithError("git --version failed");
            break;
        }
    }
    countCalls(state, 1);
}

// ---------------------------------------------------------------------------
// Per-call cost: 32 `git --version` at once.

QCoro::Task<int> countFailures(std::vector<QCoro::Task<ShellResult>> running)
{
    int failures = 0;
    for (QCoro::Task<ShellResult>& task : running) {
        const ShellResult result = co_await std::move(task);
        if (!isVersionOutput(result))
            ++failures;
    }
    co_return failures;
}

void versionConcurrentPallix(benchmark::State& state, Context& context)
{
    const GitShell shell = context.shell(context.workDirectory());
    for (auto _ : state) {
        // Tasks start eagerly: all 32 children are on their way before the first wait.
        std::vector<QCoro::Task<ShellResult>> running;
        running.reserve(concurrentCalls);
        for (int i = 0; i < concurrentCalls; ++i)
            running.push_back(shell.run(versionArguments));
        if (waitForTask(countFailures(std::move(running))) != 0) {
            state.SkipWithError("git --version failed");
            break;
        }
    }
    countCalls(state, concurrentCalls);
}

void versionConcurrentFork(benchmark::State& state, Context& context)
{
    const ChildCall call = context.scratch().gitCall(versionArguments, context.workDirectory());
    static char buffer[readSize];

    for (auto _ : state) {
        std::array<pid_t, concurrentCalls> pids{};
        std::array<pollfd, concurrentCalls> fds{};
        std::array<long long, concurrentCalls> received{};
        int open = 0;
        for (int i = 0; i < concurrentCalls; ++i) {
            std::array<int, 2> ends{};
            pids[i] = -1;
            fds[i] = {-1, POLLIN, 0};
            if (!makePipe(ends))
                continue;
            pids[i] = startChild(call, -1, ends[1], -1);
            ::close(ends[1]);
            fds[i].fd = ends[0];
            ++open;
        }
        while (open > 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < concurrentCalls; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
                if (count > 0) {
                    received[i] += count;
                } else if (count == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        bool failed = open > 0;
        for (int i = 0; i < concurrentCalls; ++i) {
            if (fds[i].fd >= 0)
                ::close(fds[i].fd);
            failed |= pids[i] <= 0 || waitStatus(pids[i]) != 0 || received[i] == 0;
        }
        if (failed) {
            state.SkipWithError("git --version failed");
            break;
        }
    }
    countCalls(state, concurrentCalls);
}

// ---------------------------------------------------------------------------
// Throughput: `cat-file --batch` over ~50 MB of blobs, git tracing to standard error.

const Environment tracing{{QStringLiteral("GIT_TRACE"), QStringLiteral("1")}};

void catFileBatchPallix(benchmark::State& state, Context& context)
{
    const BlobRepository& blobs = context.blobs();
    const GitShell shell = context.shell(blobs.path);
    const QStringList arguments{QStringLiteral("cat-file"), QStringLiteral("--batch")};
    for (auto _ : state) {
        const ShellResult result = waitForTask(shell.run(arguments, tracing, blobs.ids));
        if (!result.succeeded() || result.stdoutData.size() != blobs.batchOutputSize
            || result.stderrText.isEmpty()) {
            state.SkipWithError("git cat-file --batch failed or printed the wrong amount");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * blobs.batchOutputSize);
}

// `toPipe`: the shell's standard output goes to a pipe we read to end of
// file, instead of the shell sending it to /dev/null. That is the least any
// reader of the bytes pays; the /dev/null form is the plain shell command.
void catFileBatchShell(benchmark::State& state, Context& context, bool toPipe)
{
    const BlobRepository& blobs = context.blobs();
    std::string command = "git cat-file --batch < '" + blobs.idsFile.toStdString() + "'";
    if (!toPipe)
        command += " > /dev/null";
    const ChildCall call{"/bin/sh", ExecStrings({"sh", "-c", command}),
                         environmentStrings(context.scratch().childEnvironment(blobs.path, tracing)),
                         blobs.path.toStdString()};
    // git's trace lines are not read by the baseline.
    const DevNull devNull;

    for (auto _ : state) {
        bool ok;
        if (toPipe) {
            ok = runToPipe(call, -1, devNull.fd()) == blobs.batchOutputSize;
        } else {
            const pid_t pid = startChild(call, -1, -1, devNull.fd());
            ok = pid > 0 && waitStatus(pid) == 0;
        }
        if (!ok) {
            state.SkipWithError("sh -c 'git cat-file --batch ...' failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * blobs.batchOutputSize);
}

// The baselines come first: fork() gets slower with every thread and mapped
// page of the parent, and the Pallix runs leave a pool of threads and a grown
// heap behind. Run in this order, the baseline meets the lean process a plain
// C program would be.
void registerBenchmarks(Context& context)
{
    const auto add = [&context](const char* name, auto body) { return addBenchmark(context, name, body); };
    add("version/sequential/fork", versionSequentialFork)->Unit(benchmark::kMicrosecond);
    add("version/concurrent32/fork", versionConcurrentFork)->Unit(benchmark::kMillisecond);
    add("catfile_batch/shell", [](benchmark::State& state, Context& c) { catFileBatchShell(state, c, false); })
        ->Unit(benchmark::kMillisecond);
    add("catfile_batch/shell_to_pipe", [](benchmark::State& state, Context& c) { catFileBatchShell(state, c, true); })
        ->Unit(benchmark::kMillisecond);
    add("version/sequential/pallix", versionSequentialPallix)->Unit(benchmark::kMicrosecond);
    add("version/concurrent32/pallix", versionConcurrentPallix)->Unit(benchmark::kMillisecond);
    add("catfile_batch/pallix", catFileBatchPallix)->Unit(benchmark::kMillisecond);
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    return pallix::bench::runBenchmarks(argc, argv, "GitProcessBench", &pallix::registerBenchmarks);
}
