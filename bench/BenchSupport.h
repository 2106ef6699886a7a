#pragma once

// What every benchmark program shares: a scratch folder whose git children,
// the baseline's and Pallix's alike, never see the machine's own
// configuration; the generation of a repository there; the plain fork +
// execve baseline; and the main function.

#include "Process/Environment.h"
#include "Process/LocalGitRunner.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pallix::bench {

inline const QString gitPath = QStringLiteral("/usr/bin/git");

// ---------------------------------------------------------------------------
// Children without Qt: nothing here allocates a QString or starts a thread
// once a call is prepared, so the timed loops of a baseline are plain POSIX.

// Strings in the form execve takes: a null-terminated array of pointers into
// the object's own strings. Moving keeps the pointers valid (a moved vector
// keeps its elements where they are); a copy would point into the original,
// so there is none.
class ExecStrings {
public:
    explicit ExecStrings(std::vector<std::string> strings);
    ExecStrings(ExecStrings&&) = default;
    ExecStrings& operator=(ExecStrings&&) = default;
    ExecStrings(const ExecStrings&) = delete;
    ExecStrings& operator=(const ExecStrings&) = delete;

    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// "NAME=value" for every variable.
ExecStrings environmentStrings(const Environment& environment);

// A child prepared outside the timed loops.
struct ChildCall {
    std::string executable;
    ExecStrings arguments;  // argv, its first entry the program's name
    ExecStrings environment;
    std::string directory;
};

// Starts `call`; a descriptor of -1 keeps ours. Returns -1 when fork fails.
pid_t startChild(const ChildCall& call, int stdinFd, int stdoutFd, int stderrFd);

// Waits for `pid`; returns its exit code, -1 when it did not exit normally.
int waitStatus(pid_t pid);

// A pipe whose ends are not inherited by other children (dup2 clears the flag
// on the child's copy), so end of file comes when our own child exits.
bool makePipe(std::array<int, 2>& ends);

// /dev/null, open for reading and writing while the object lives.
class DevNull {
public:
    DevNull();
    ~DevNull();
    DevNull(const DevNull&) = delete;
    DevNull& operator=(const DevNull&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads `fd` to end of file, keeping the bytes in `captured` when given, else
// dropping them. Returns the byte count, -1 on error.
long long readToEnd(int fd, QByteArray* captured = nullptr);

// Runs `call` with standard output on a pipe read to end of file (see
// readToEnd) and the other two streams on the given descriptors (-1 keeps
// ours). Returns the byte count, -1 on any failure or a non-zero exit.
long long runToPipe(const ChildCall& call, int stdinFd = -1, int stderrFd = -1, QByteArray* captured = nullptr);

// Times `call` once an iteration, its output read to end of file and its
// errors dropped; the benchmark is skipped when it fails or prints nothing.
// Returns the byte count of the last run.
long long timeChild(benchmark::State& state, const ChildCall& call);

// Runs `call` under /usr/bin/time, its standard output read to end of file
// (kept in `output` when given); returns its peak resident memory in bytes,
// -1 when it failed. The measuring process is a fresh, small one: a child
// forked from a large process would start its count from that one's pages.
long long peakResidentBytes(const ChildCall& call, const QString& reportFile, QByteArray* output = nullptr);

// This program again, with `arguments` after its name and our environment,
// in the temporary folder: a child whose peak memory is one task's alone.
ChildCall selfCall(const std::vector<std::string>& arguments);

// ---------------------------------------------------------------------------
// The scratch folder and its repositories.

// A temporary folder with an empty global git configuration, and the
// variables that keep the machine's own configuration and identity out of
// every git child of the program.
class Scratch {
public:
    Scratch();

    QString root() const { return m_root.path(); }
    QString path(const QString& name) const;

    Environment isolation() const;
    // The isolation reaches Pallix's children through the runner.
    std::shared_ptr<LocalGitRunner> runner() const;

    // The complete environment LocalGitRunner gives a git child in
    // `directory` with the isolation and `callEnvironment`, so that the
    // baseline's git does exactly the same work (locale, configuration).
    Environment childEnvironment(const QString& directory, const Environment& callEnvironment = {}) const;
    // `git arguments...` in `directory`, with that environment.
    ChildCall gitCall(const QStringList& arguments, const QString& directory,
                      const Environment& callEnvironment = {}) const;

    // Runs a setup command, its standard input from `inputFile` when given;
    // returns its standard output. Throws with git's error text when it fails.
    QByteArray git(const QStringList& arguments, const QString& directory, const QString& inputFile = {}) const;

    // Makes a repository on branch main at `repository` and fills it from the
    // git fast-import `stream`, whose commits are marked :1 to :markCount.
    // Returns the commit ids by mark (index 0 unused).
    std::vector<QByteArray> importRepository(const QString& repository, const std::string& stream,
                                             int markCount) const;

private:
    QTemporaryDir m_root;
};

// Appends fast-import's "data" command holding `bytes`.
void appendData(std::string& stream, const std::string& bytes);

// Writes `bytes` to `path`; throws when it cannot.
void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// ---------------------------------------------------------------------------
// Registering and running.

// Registers `body(state, context)` as the benchmark `name`, timed in
// wall-clock time: the work happens in child processes and on the runner's
// worker threads, which CPU time of this thread would miss.
template <typename Context, typename Body>
benchmark::internal::Benchmark* addBenchmark(Context& context, const std::string& name, Body body)
{
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [&context, body](benchmark::State& state) { body(state, context); })
        ->UseRealTime();
}

// The main function of a benchmark program: makes one `Context` (the
// scratch folder and its repository) before any benchmark runs, lets
// `registerBenchmarks` register them in the order they are to run, and runs
// those the command line selects. A failed setup exits with 2.
template <typename Context>
int runBenchmarks(int argc, char** argv, const char* program, void (*registerBenchmarks)(Context&))
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        Context context;
        registerBenchmarks(context);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return 2;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace pallix::bench
