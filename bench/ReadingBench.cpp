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

#include "BenchSupport.h"
#include "Core/WaitFor.h"
#include "Parsers/LogParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/StatusParser.h"
#include "Repository/GitRepository.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pallix {

namespace {

using namespace bench;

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

// ---------------------------------------------------------------------------
// The repository, generated with git alone (so that no Pallix thread exists
// before the baselines run).

std::string filePath(int file)
{
    char path[64];
    std::snprintf(path, sizeof path, "src/module%02d/file%05d.txt", file / filesPerFolder, file);
    return path;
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

// Builds the repository under `scratch`: the history, `refCount` refs (packed,
// as after a gc), upstreams for some branches, and every file checked out and
// then modified.
void makeRepository(const Scratch& scratch, const QString& repository)
{
    const std::vector<QByteArray> ids = scratch.importRepository(repository, historyStream(), commitCount);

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
    Context() : m_repositoryPath(m_scratch.path(QStringLiteral("repository")))
    {
        makeRepository(m_scratch, m_repositoryPath);
    }

    // `git` followed by what the facade passes for `read`, as the baseline runs it.
    ChildCall gitCall(const Read& read) const { return m_scratch.gitCall(read.arguments, m_repositoryPath); }

    // git's output for `read`, captured on first use with the baseline's own call.
    const QByteArray& output(const Read& read)
    {
        QByteArray& bytes = m_outputs[&read];
        if (bytes.isEmpty() && runToPipe(gitCall(read), -1, m_devNull.fd(), &bytes) <= 0)
            throw std::runtime_error("cannot capture git " + read.arguments.first().toStdString());
        return bytes;
    }

    // Opened on first use: the runner's threads must not exist while the baselines run.
    GitRepository& repository()
    {
        if (!m_repository)
            m_repository = waitForTask(GitRepository::open(m_repositoryPath, m_scratch.runner()));
        return *m_repository;
    }

private:
    Scratch m_scratch;
    QString m_repositoryPath;
    DevNull m_devNull;  // git's standard error, which no read looks at
    std::map<const Read*, QByteArray> m_outputs;
    std::unique_ptr<GitRepository> m_repository;
};

void gitAlone(benchmark::State& state, Context& context, const Read& read)
{
    state.counters["output_bytes"] = double(timeChild(state, context.gitCall(read)));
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
        addBenchmark(context, name, body)->Unit(benchmark::kMillisecond);
    };
    add("log/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, logRead()); });
    add("branches/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, branchesRead()); });
    add("status/git", [](benchmark::State& s, Context& c) { gitAlone(s, c, statusRead()); });

    add("log/parse", [](benchmark::State& s, Context& c) { parserAlone(s, c, logRead(), &LogParser::parse); });
    add("branches/parse",
        [](benchmark::State& s, Context& c) { parserAlone(s, c, branchesRead(), &RefParser::parseBranches); });
    add("status/parse", [](benchmark::State& s, Context& c) { parserAlone(s, c, statusRead(), &StatusParser::parse); });

    add("log/facade", [](benchmark::State& s, Context& c) {
        facade(s, c, logRead(), [](GitRepository& r) { return r.history().log(commitCount, 0, std::nullopt); });
    });
    add("branches/facade",
        [](benchmark::State& s, Context& c) { facade(s, c, branchesRead(), [](GitRepository& r) { return r.branch().branches(); }); });
    add("status/facade",
        [](benchmark::State& s, Context& c) { facade(s, c, statusRead(), [](GitRepository& r) { return r.workingTree().status(); }); });
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    return pallix::bench::runBenchmarks(argc, argv, "ReadingBench", &pallix::registerBenchmarks);
}
