// What reading a large repository costs: the full history (20,000 commits),
// the ref list (5,000 refs) and the status of a work tree with 10,000 modified
// files. For each of the three reads there are three benchmarks:
//
//   <read>/git     git alone: the argument vector the facade passes, run with
//                  fork + execve, standard output read to end of file and
//                  thrown away. The floor for any client.
//   <read>/parse   the parser alone, over bytes captured once from that git.
//   <read>/facade  the whole GitRepository call, as the application awaits it.
//
// The records are freed outside the timing: the caller keeps what it asked
// for. The parsers report the time freeing takes as a counter of its own.
// bench/compare-reading.sh turns the figures into ratios against
// <read>/git. The repository is generated once per run in a temporary folder;
// every git child, the baseline's and the facade's, gets the same isolated
// environment.

#include "Core/WaitFor.h"
#include "Parsers/LogParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/StatusParser.h"
#include "Process/LocalGitRunner.h"
#include "Repository/GitRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix {

namespace {

constexpr int commitCount = 20000;
constexpr int fileCount = 10000;
constexpr int filesPerFolder = 100;
constexpr int localBranchCount = 2499;  // besides main
constexpr int remoteBranchCount = 1500;
constexpr int tagCount = 1000;
constexpr int trackedBranchCount = 100;  // local branches with an upstream
constexpr int refCount = 1 + localBranchCount + remoteBranchCount + tagCount;

// Every hundred commits: a side line of commits 1-5 that commit 0 of the next
// hundred merges back, so the history has merges for the date ordering to sort.
constexpr int commitsPerBlock = 100;
constexpr int sideCommitsPerBlock = 5;

const QString gitPath = QStringLiteral("/usr/bin/git");
constexpr size_t readSize = 64 * 1024;

// ---------------------------------------------------------------------------
// Children without Qt: the baseline, and the generation of the repository (so
// that no Pallix thread exists before the baselines run).

// An environment in the form execve takes.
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
    // The pointers point into this object's own strings.
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;

    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// "git" followed by `arguments`, in the form execve takes.
class ArgumentVector {
public:
    explicit ArgumentVector(const QStringList& arguments)
    {
        m_strings.emplace_back("git");
        for (const QString& argument : arguments)
            m_strings.push_back(argument.toStdString());
        for (std::string& entry : m_strings)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// One prepared git call: argument vector, environment and folder.
struct GitCall {
    ArgumentVector arguments;
    EnvironmentBlock environment;
    std::string directory;
};

// Starts git; a descriptor of -1 keeps ours. Returns -1 when fork fails.
pid_t startGit(const GitCall& call, int stdinFd, int stdoutFd, int stderrFd)
{
    static const std::string path = gitPath.toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (stdinFd >= 0)
            ::dup2(stdinFd, STDIN_FILENO);
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        if (stderrFd >= 0)
            ::dup2(stderrFd, STDERR_FILENO);
        if (::chdir(call.directory.c_str()) != 0)
            ::_exit(126);
        ::execve(path.c_str(), call.arguments.data(), call.environment.data());
        ::_exit(127);
    }
    return pid;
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

int openDevNull()
{
    return ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

// Runs `call` with standard output on a pipe read to end of file, kept in
// `captured` when given, else counted and dropped. Returns the byte count, -1
// on any failure.
long long runToPipe(const GitCall& call, QByteArray* captured = nullptr)
{
    static char buffer[readSize];
    std::array<int, 2> ends{};
    // Not inherited by other children: end of file comes when ours exits.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return -1;
    const int devNull = openDevNull();
    const pid_t pid = startGit(call, -1, ends[1], devNull);
    ::close(ends[1]);
    ::close(devNull);
    long long total = pid > 0 ? 0 : -1;
    while (total >= 0) {
        const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
        if (count > 0) {
            total += count;
            if (captured)
                captured->append(buffer, count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            total = -1;
        }
    }
    ::close(ends[0]);
    if (pid <= 0 || waitStatus(pid) != 0)
        return -1;
    return total;
}

// ---------------------------------------------------------------------------
// The repository.

// A scratch folder with an empty global configuration and the variables that
// keep the machine's own configuration and identity out of every git child.
class Scratch {
public:
    Scratch()
    {
        if (!m_root.isValid())
            throw std::runtime_error("cannot create a temporary folder");
        QFile config(path(QStringLiteral("gitconfig")));
        if (!config.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the empty git configuration");
    }

    QString root() const { return m_root.path(); }
    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }
    QString repositoryPath() const { return path(QStringLiteral("repository")); }

    Environment isolation() const
    {
        return {
            {QStringLiteral("GIT_CONFIG_GLOBAL"), path(QStringLiteral("gitconfig"))},
            {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
            {QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Bench Author")},
            {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("author@example.com")},
            {QStringLiteral("GIT_AUTHOR_DATE"), QStringLiteral("1700000000 +0000")},
            {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Bench Committer")},
            {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("committer@example.com")},
            {QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("1700000000 +0000")},
        };
    }

    // The isolation reaches the facade's children through the runner.
    LocalGitRunner::EnvironmentProvider environmentProvider() const
    {
        return [isolation = isolation()](const QString&, const Environment&) { return isolation; };
    }

    // The complete environment LocalGitRunner builds for `arguments`, so that
    // the baseline's git does exactly the same work (locale, configuration).
    GitCall call(const QStringList& arguments, const QString& directory) const
    {
        const GitInvocation invocation{arguments, directory, {}, {}, std::nullopt};
        return GitCall{ArgumentVector(arguments),
                       EnvironmentBlock(LocalGitRunner::childEnvironment(LocalGitRunner::currentProcessEnvironment(),
                                                                         invocation, environmentProvider())),
                       directory.toStdString()};
    }

    // Runs a setup command; its standard input comes from `inputFile` when given.
    void git(const QStringList& arguments, const QString& directory, const QString& inputFile = {}) const
    {
        const GitCall setup = call(arguments, directory);
        const QString errorPath = path(QStringLiteral("setup-stderr"));
        const int stdinFd = inputFile.isEmpty() ? openDevNull()
                                                : ::open(QFile::encodeName(inputFile).constData(), O_RDONLY | O_CLOEXEC);
        const int stderrFd =
            ::open(QFile::encodeName(errorPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int devNull = openDevNull();
        const pid_t pid = stdinFd >= 0 && stderrFd >= 0 ? startGit(setup, stdinFd, devNull, stderrFd) : -1;
        ::close(stdinFd);
        ::close(stderrFd);
        ::close(devNull);
        if (pid <= 0 || waitStatus(pid) != 0) {
            QFile errors(errorPath);
            const QByteArray text = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
            throw std::runtime_error("git " + arguments.join(QLatin1Char(' ')).toStdString()
                                     + " failed: " + text.toStdString());
        }
    }

private:
    QTemporaryDir m_root;
};

std::string filePath(int file)
{
    char path[64];
    std::snprintf(path, sizeof path, "src/module%02d/file%05d.txt", file / filesPerFolder, file);
    return path;
}

void appendData(std::string& stream, const std::string& bytes)
{
    stream += "data " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

// A fast-import stream of `commitCount` commits marked :1 to :commitCount,
// all reachable from refs/heads/main; the side lines are made on
// refs/heads/side, which makeRepository deletes. The root commit adds every
// file; each other commit but the merges changes one. Names and messages are partly non-ASCII, a third of the
// commits have a body, and the time zones vary.
std::string historyStream()
{
    static const char* const people[] = {
        "Ada Lovelace <ada@example.com>",   "Zoë Ångström <zoe@example.org>", "José Núñez <jose@example.net>",
        "Łukasz Żółw <lukasz@example.pl>",  "李雷 <lilei@example.cn>",          "Grace Hopper <grace@example.com>",
        "Søren Kierkegaard <soren@example.dk>", "Alan Turing <alan@example.co.uk>",
    };
    static const char* const zones[] = {"+0000", "+0100", "-0500", "+0530", "+0900", "-0800"};
    constexpr long long firstTime = 1500000000;

    std::string stream;
    stream.reserve(size_t(16) * 1024 * 1024);
    for (int i = 1; i <= commitCount; ++i) {
        const int inBlock = i % commitsPerBlock;
        std::optional<int> parent;
        std::optional<int> merged;
        const char* ref = "refs/heads/main";
        if (i > 1) {
            if (inBlock >= 1 && inBlock <= sideCommitsPerBlock) {
                ref = "refs/heads/side";
                parent = i - 1;
            } else if (inBlock == sideCommitsPerBlock + 1) {
                parent = std::max(i - sideCommitsPerBlock - 1, 1);
            } else if (inBlock == 0) {
                parent = i - 1;
                merged = i - commitsPerBlock + sideCommitsPerBlock;
            } else {
                parent = i - 1;
            }
        }
        const std::string author = people[i % std::size(people)];
        const std::string committer = people[(i / 7) % std::size(people)];
        const long long time = firstTime + i * 900LL;
        const std::string zone = zones[i % std::size(zones)];

        stream += "commit " + std::string(ref) + "\nmark :" + std::to_string(i) + "\n";
        stream += "author " + author + " " + std::to_string(time) + " " + zone + "\n";
        stream += "committer " + committer + " " + std::to_string(time + 60) + " " + zone + "\n";
        std::string message = merged ? "Merge side line " + std::to_string(*merged) + " into main\n"
                                     : "Module " + std::to_string(i % 100) + ": adjust the handling of case "
                                           + std::to_string(i) + "\n";
        if (i % 3 == 0)
            message += "\nThe previous behaviour dropped the last entry when the list was full.\n"
                       "This keeps it and adds a check for the boundary (größer als erwartet).\n";
        appendData(stream, message);
        if (parent)
            stream += "from :" + std::to_string(*parent) + "\n";
        if (merged)
            stream += "merge :" + std::to_string(*merged) + "\n";
        if (i == 1) {
            for (int file = 0; file < fileCount; ++file) {
                stream += "M 100644 inline " + filePath(file) + "\n";
                appendData(stream, "initial content of file " + std::to_string(file) + "\n");
            }
        } else if (!merged) {
            const int file = int((i * 7919LL) % fileCount);
            stream += "M 100644 inline " + filePath(file) + "\n";
            appendData(stream, "revision " + std::to_string(i) + " of file " + std::to_string(file) + "\n");
        }
        stream += "\n";
    }
    return stream;
}

void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    if (!file.open(mode) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Commit ids by mark, from fast-import's exported marks (":<mark> <id>" lines).
std::vector<QByteArray> readMarks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fast-import marks");
    std::vector<QByteArray> ids(commitCount + 1);
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (!line.startsWith(':') || space < 0)
            continue;
        const int mark = line.mid(1, space - 1).toInt();
        if (mark >= 1 && mark <= commitCount)
            ids[mark] = line.mid(space + 1);
    }
    for (int mark = 1; mark <= commitCount; ++mark) {
        if (ids[mark].isEmpty())
            throw std::runtime_error("fast-import did not export every mark");
    }
    return ids;
}

// Builds the repository under `scratch`: the history, `refCount` refs (packed,
// as after a gc), upstreams for some branches, and every file checked out and
// then modified.
void makeRepository(const Scratch& scratch)
{
    const QString repository = scratch.repositoryPath();
    scratch.git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main"),
                 repository},
                scratch.root());

    const QString streamPath = scratch.path(QStringLiteral("history.stream"));
    const QString marksPath = scratch.path(QStringLiteral("history.marks"));
    {
        const std::string stream = historyStream();
        writeFile(streamPath, QByteArray::fromRawData(stream.data(), qsizetype(stream.size())));
    }
    scratch.git({QStringLiteral("fast-import"), QStringLiteral("--quiet"),
                 QStringLiteral("--export-marks=") + marksPath},
                repository, streamPath);
    QFile::remove(streamPath);
    const std::vector<QByteArray> ids = readMarks(marksPath);

    // Branch j sits at a commit spread over the history; its remote
    // counterpart 40 commits earlier, so tracked branches are ahead.
    const auto commitFor = [](int j) { return commitCount - 50 - int((j * 7LL) % (commitCount - 100)); };
    QByteArray refs = "delete refs/heads/side\n";
    for (int j = 0; j < localBranchCount; ++j)
        refs += "create refs/heads/feature/" + QByteArray::number(j) + ' ' + ids[commitFor(j)] + '\n';
    for (int j = 0; j < remoteBranchCount; ++j)
        refs += "create refs/remotes/origin/feature/" + QByteArray::number(j) + ' ' + ids[commitFor(j) - 40] + '\n';
    for (int j = 0; j < tagCount; ++j)
        refs += "create refs/tags/v" + QByteArray::number(j / 100) + '.' + QByteArray::number(j % 100) + ' '
                + ids[1 + j * (commitCount / tagCount)] + '\n';
    const QString refsPath = scratch.path(QStringLiteral("refs.input"));
    writeFile(refsPath, refs);
    scratch.git({QStringLiteral("update-ref"), QStringLiteral("--stdin")}, repository, refsPath);
    scratch.git({QStringLiteral("pack-refs"), QStringLiteral("--all")}, repository);

    QByteArray config = "[remote \"origin\"]\n\turl = /nonexistent/origin.git\n"
                        "\tfetch = +refs/heads/*:refs/remotes/origin/*\n";
    for (int j = 0; j < trackedBranchCount; ++j) {
        const QByteArray name = "feature/" + QByteArray::number(j);
        config += "[branch \"" + name + "\"]\n\tremote = origin\n\tmerge = refs/heads/" + name + '\n';
    }
    writeFile(QDir(repository).filePath(QStringLiteral(".git/config")), config, QIODevice::Append);

    scratch.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")}, repository);
    const QDir workTree(repository);
    for (int file = 0; file < fileCount; ++file)
        writeFile(workTree.filePath(QString::fromStdString(filePath(file))), "changed in the work tree\n",
                  QIODevice::Append);
}

// ---------------------------------------------------------------------------
// The three reads.

struct Read {
    QStringList arguments;  // what the facade passes to git
    qsizetype expectedCount;  // records the parser and the facade must return
};

// Made on first use: the argument builders read constants of other files.
const Read& logRead()
{
    static const Read read{LogParser::logArguments(commitCount, 0, std::nullopt), commitCount};
    return read;
}

const Read& branchesRead()
{
    static const Read read{RefParser::branchesArguments(), refCount};
    return read;
}

const Read& statusRead()
{
    static const Read read{StatusParser::arguments(), fileCount};
    return read;
}

class Context {
public:
    Context() { makeRepository(m_scratch); }

    const Scratch& scratch() const { return m_scratch; }

    // git's output for `read`, captured on first use with the baseline's own call.
    const QByteArray& output(const Read& read)
    {
        QByteArray& bytes = m_outputs[&read];
        if (bytes.isEmpty() && runToPipe(m_scratch.call(read.arguments, m_scratch.repositoryPath()), &bytes) <= 0)
            throw std::runtime_error("cannot capture git " + read.arguments.first().toStdString());
        return bytes;
    }

    // Opened on first use: the runner's threads must not exist while the baselines run.
    GitRepository& repository()
    {
        if (!m_repository) {
            auto runner = std::make_shared<LocalGitRunner>(gitPath, m_scratch.environmentProvider());
            m_repository = waitForTask(GitRepository::open(m_scratch.repositoryPath(), std::move(runner)));
        }
        return *m_repository;
    }

private:
    Scratch m_scratch;
    std::map<const Read*, QByteArray> m_outputs;
    std::unique_ptr<GitRepository> m_repository;
};

void gitAlone(benchmark::State& state, Context& context, const Read& read)
{
    const GitCall call = context.scratch().call(read.arguments, context.scratch().repositoryPath());
    long long bytes = 0;
    for (auto _ : state) {
        bytes = runToPipe(call);
        if (bytes <= 0) {
            state.SkipWithError("git failed or printed nothing");
            break;
        }
    }
    state.counters["output_bytes"] = double(bytes);
}

template <typename Parse>
void parserAlone(benchmark::State& state, Context& context, const Read& read, Parse parse)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray& output = context.output(read);
    Clock::duration freeing{};
    for (auto _ : state) {
        std::optional records(parse(output));
        const qsizetype count = records->size();
        state.PauseTiming();
        const Clock::time_point start = Clock::now();
        records.reset();
        freeing += Clock::now() - start;
        state.ResumeTiming();
        if (count != read.expectedCount) {
            state.SkipWithError("the parser returned the wrong number of records");
            break;
        }
    }
    state.counters["output_bytes"] = double(output.size());
    // What the caller pays later, when it lets go of the records.
    state.counters["free_seconds"] =
        benchmark::Counter(std::chrono::duration<double>(freeing).count(), benchmark::Counter::kAvgIterations);
}

template <typename Call>
void facade(benchmark::State& state, Context& context, const Read& read, Call call)
{
    GitRepository& repository = context.repository();
    for (auto _ : state) {
        std::optional records(waitForTask(call(repository)));
        const qsizetype count = records->size();
        state.PauseTiming();
        records.reset();
        state.ResumeTiming();
        if (count != read.expectedCount) {
            state.SkipWithError("the facade returned the wrong number of records");
            break;
        }
    }
}

// The baselines come first: fork() gets slower with every thread and mapped
// page of the parent, and the facade leaves a pool of threads and a grown heap
// behind. The parsers, which start no thread, run in between.
void registerBenchmarks(Context& context)
{
    const auto add = [&context](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), [&context, body](benchmark::State& state) { body(state, context); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("log/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, logRead()); });
    add("branches/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, branchesRead()); });
    add("status/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, statusRead()); });

    add("log/parse", [](benchmark::State& s, Context& c) { parserAlone(s, c, logRead(), &LogParser::parse); });
    add("branches/parse",
        [](benchmark::State& s, Context& c) { parserAlone(s, c, branchesRead(), &RefParser::parseBranches); });
    add("status/parse", [](benchmark::State& s, Context& c) { parserAlone(s, c, statusRead(), &StatusParser::parse); });

    add("log/facade", [](benchmark::State& s, Context& c) {
        facade(s, c, logRead(), [](GitRepository& r) { return r.log(commitCount, 0, std::nullopt); });
    });
    add("branches/facade",
        [](benchmark::State& s, Context& c) { facade(s, c, branchesRead(), [](GitRepository& r) { return r.branches(); }); });
    add("status/facade",
        [](benchmark::State& s, Context& c) { facade(s, c, statusRead(), [](GitRepository& r) { return r.status(); }); });
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        pallix::Context context;
        pallix::registerBenchmarks(context);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ReadingBench: %s\n", error.what());
        return 2;
    }
    benchmark::Shutdown();
    return 0;
}
