// What running git through GitShell costs next to the plain C a programmer
// would write for the same child: fork + execve + a pipe read to end of file
// + waitpid, and, for bulk output, a shell with redirections.
//
// Each Pallix benchmark has a baseline twin with the same name but for the
// last part ("pallix" against "fork" or "shell"); bench/compare-process.sh
// turns the pairs into ratios. Every timing is wall-clock time: the work
// happens in child processes and on the runner's worker threads.

#include "Core/WaitFor.h"
#include "Git/GitShell.h"
#include "Process/LocalGitRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix {

namespace {

constexpr int concurrentCalls = 32;
constexpr int blobCount = 50;
constexpr qsizetype blobSize = 1024 * 1024;
constexpr size_t readSize = 64 * 1024;

const QString gitPath = QStringLiteral("/usr/bin/git");

// ---------------------------------------------------------------------------
// The baseline: plain POSIX calls, no Qt inside the timed loops.

// An environment in the form execve takes, built once outside the timed loops.
class EnvironmentBlock {
public:
    explicit EnvironmentBlock(const Environment& environment)
    {
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            m_strings.push_back(it.key().toStdString() + "=" + it.value().toStdString());
        for (std::string& entry : m_strings)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// Starts `path` in `directory`; `stdoutFd` and `stderrFd` become the child's
// streams (-1 keeps ours). Returns -1 when fork fails.
pid_t forkExec(const char* path, char* const argv[], char* const envp[], const char* directory, int stdoutFd,
               int stderrFd)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        if (stderrFd >= 0)
            ::dup2(stderrFd, STDERR_FILENO);
        if (::chdir(directory) != 0)
            ::_exit(126);
        ::execve(path, argv, envp);
        ::_exit(127);
    }
    return pid;
}

// A pipe whose ends are not inherited by other children (dup2 clears the flag
// on the child's copy), so end of file comes when our own child exits.
bool makePipe(std::array<int, 2>& ends)
{
    return ::pipe2(ends.data(), O_CLOEXEC) == 0;
}

// Reads until end of file; returns the byte count, -1 on error.
long long readToEnd(int fd)
{
    static char buffer[readSize];
    long long total = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0)
            total += count;
        else if (count == 0)
            return total;
        else if (errno != EINTR)
            return -1;
    }
}

int waitStatus(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One child with standard output on a pipe read to end of file.
// Returns the number of bytes read, -1 on any failure.
long long runToPipe(const char* path, char* const argv[], char* const envp[], const char* directory, int stderrFd)
{
    std::array<int, 2> ends{};
    if (!makePipe(ends))
        return -1;
    const pid_t pid = forkExec(path, argv, envp, directory, ends[1], stderrFd);
    ::close(ends[1]);
    const long long bytes = pid > 0 ? readToEnd(ends[0]) : -1;
    ::close(ends[0]);
    if (pid <= 0 || waitStatus(pid) != 0)
        return -1;
    return bytes;
}

// ---------------------------------------------------------------------------
// Shared fixtures.

// A scratch folder with an empty global configuration. Every git child of this
// program, Pallix's and the baseline's, gets `isolation()`, so the machine's
// own configuration never takes part.
class Scratch {
public:
    Scratch()
    {
        if (!m_root.isValid())
            throw std::runtime_error("cannot create a temporary folder");
        QFile config(path(QStringLiteral("gitconfig")));
        if (!config.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the empty git configuration");
        QDir().mkpath(path(QStringLiteral("work")));
    }

    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }
    QString workDirectory() const { return path(QStringLiteral("work")); }

    Environment isolation() const
    {
        return {
            {QStringLiteral("GIT_CONFIG_GLOBAL"), path(QStringLiteral("gitconfig"))},
            {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
        };
    }

    GitShell shell(const QString& directory) const
    {
        return GitShell(directory, std::make_shared<LocalGitRunner>(gitPath), isolation());
    }

    // The complete environment LocalGitRunner gives a child, so that the
    // baseline's git does exactly the same work (locale, configuration).
    Environment childEnvironment(const QString& directory, const Environment& callEnvironment = {}) const
    {
        const GitInvocation invocation{{}, directory, isolation(), callEnvironment, std::nullopt};
        return LocalGitRunner::childEnvironment(LocalGitRunner::currentProcessEnvironment(), invocation, {});
    }

private:
    QTemporaryDir m_root;
};

// A repository holding `blobCount` blobs of incompressible bytes, and the list
// of their ids as `cat-file --batch` reads it.
struct BlobRepository {
    QString path;
    QString idsFile;
    QByteArray ids;
    qint64 batchOutputSize = 0;  // what `cat-file --batch` prints for `ids`
};

BlobRepository makeBlobRepository(const Scratch& scratch)
{
    BlobRepository repository;
    repository.path = scratch.path(QStringLiteral("blobs"));
    repository.idsFile = scratch.path(QStringLiteral("blob-ids"));
    QDir().mkpath(repository.path);
    const GitShell shell = scratch.shell(repository.path);
    if (!waitForTask(shell.run({QStringLiteral("init"), QStringLiteral("--quiet")})).succeeded())
        throw std::runtime_error("git init failed");

    QRandomGenerator random(20240115);
    QByteArray blob(blobSize, Qt::Uninitialized);
    for (int i = 0; i < blobCount; ++i) {
        random.fillRange(reinterpret_cast<quint32*>(blob.data()), blob.size() / qsizetype(sizeof(quint32)));
        const ShellResult stored = waitForTask(
            shell.run({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, {}, blob));
        if (!stored.succeeded())
            throw std::runtime_error("git hash-object failed");
        const QByteArray id = stored.stdoutData.trimmed();
        repository.ids += id + '\n';
        // "<id> blob <size>\n<content>\n"
        repository.batchOutputSize += id.size() + 6 + QByteArray::number(blobSize).size() + 1 + blobSize + 1;
    }

    QFile ids(repository.idsFile);
    if (!ids.open(QIODevice::WriteOnly) || ids.write(repository.ids) != repository.ids.size())
        throw std::runtime_error("cannot write the blob ids");
    return repository;
}

class Context {
public:
    const Scratch& scratch() const { return m_scratch; }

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
    const GitShell shell = context.scratch().shell(context.scratch().workDirectory());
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
    const QString directory = context.scratch().workDirectory();
    const EnvironmentBlock environment(context.scratch().childEnvironment(directory));
    const std::string workDirectory = directory.toStdString();
    char git[] = "/usr/bin/git";
    char version[] = "--version";
    char* const argv[] = {git, version, nullptr};
    for (auto _ : state) {
        if (runToPipe(git, argv, environment.data(), workDirectory.c_str(), -1) <= 0) {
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
    const GitShell shell = context.scratch().shell(context.scratch().workDirectory());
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
    const QString directory = context.scratch().workDirectory();
    const EnvironmentBlock environment(context.scratch().childEnvironment(directory));
    const std::string workDirectory = directory.toStdString();
    char git[] = "/usr/bin/git";
    char version[] = "--version";
    char* const argv[] = {git, version, nullptr};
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
            pids[i] = forkExec(git, argv, environment.data(), workDirectory.c_str(), ends[1], -1);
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
    const GitShell shell = context.scratch().shell(blobs.path);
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
    const EnvironmentBlock environment(context.scratch().childEnvironment(blobs.path, tracing));
    const std::string directory = blobs.path.toStdString();
    std::string command = "git cat-file --batch < '" + blobs.idsFile.toStdString() + "'";
    if (!toPipe)
        command += " > /dev/null";
    char shell[] = "/bin/sh";
    char name[] = "sh";
    char option[] = "-c";
    char* const argv[] = {name, option, command.data(), nullptr};
    // git's trace lines are not read by the baseline.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    for (auto _ : state) {
        bool ok;
        if (toPipe) {
            ok = runToPipe(shell, argv, environment.data(), directory.c_str(), devNull) == blobs.batchOutputSize;
        } else {
            const pid_t pid = forkExec(shell, argv, environment.data(), directory.c_str(), -1, devNull);
            ok = pid > 0 && waitStatus(pid) == 0;
        }
        if (!ok) {
            state.SkipWithError("sh -c 'git cat-file --batch ...' failed");
            break;
        }
    }
    ::close(devNull);
    state.SetBytesProcessed(state.iterations() * blobs.batchOutputSize);
}

// The baselines come first: fork() gets slower with every thread and mapped
// page of the parent, and the Pallix runs leave a pool of threads and a grown
// heap behind. Run in this order, the baseline meets the lean process a plain
// C program would be.
void registerBenchmarks(Context& context)
{
    const auto add = [&context](const char* name, auto body) {
        return benchmark::RegisterBenchmark(name, [&context, body](benchmark::State& state) { body(state, context); })
            ->UseRealTime();
    };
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
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    pallix::Context context;
    pallix::registerBenchmarks(context);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
