// What the history screen costs on a large repository, against git's own log
// in the same run:
//
//   first_page/git     git log -100 with the arguments of one page
//   first_page/model   the history model's first page with its graph, from a
//                      model made for it (the listing is one running git log)
//   all_pages/git      one git log walk of the whole history in page order
//   all_pages/model    every page with its graph, page after page, as
//                      scrolling to the end asks for them
//   graph/layout       laying out the whole history, parsed beforehand
//   memory/history     peak resident memory of a process that loads the whole
//                      history with bodies into the model (one run, in a
//                      child process), and of git's walk
//
// bench/compare-history.sh turns the figures into ratios. The repository is
// the shared one of HistoryRepository.h.

#include "BenchSupport.h"
#include "Core/WaitFor.h"
#include "HistoryRepository.h"
#include "Parsers/LogParser.h"
#include "Structure/CommitGraphBuilder.h"
#include "Workspace/HistoryViewModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <stdexcept>

#include <malloc.h>
#include <unistd.h>

namespace pallix {

namespace {

using namespace bench;

const char* const peakRssOption = "--peak-rss-of-history";

class Context {
public:
    Context()
        : m_repositoryPath(cachedHistoryRepository(m_scratch))
        , m_commitCount(countCommits(m_scratch, m_repositoryPath))
    {
    }

    const QString& repositoryPath() const { return m_repositoryPath; }
    qsizetype commitCount() const { return m_commitCount; }
    ChildCall gitCall(const QStringList& arguments) const { return m_scratch.gitCall(arguments, m_repositoryPath); }

    HistoryModelSetup& setup()
    {
        if (!m_setup)
            m_setup = std::make_unique<HistoryModelSetup>(m_scratch, m_repositoryPath);
        return *m_setup;
    }

    // The whole history in the model's order, read on first use, with only
    // what the layout reads: the rest would make this process large, and
    // every later fork() of a baseline slower.
    const QList<CommitInfo>& allCommits()
    {
        if (m_allCommits.isEmpty()) {
            QByteArray output;
            if (runToPipe(gitCall(LogParser::logStreamArguments()), -1, m_devNull.fd(), &output) <= 0)
                throw std::runtime_error("cannot capture git log");
            for (const CommitInfo& commit : LogParser::parse(output)) {
                CommitInfo bare;
                bare.id = commit.id;
                bare.parentIDs = commit.parentIDs;
                m_allCommits.append(std::move(bare));
            }
            ::malloc_trim(0);
        }
        return m_allCommits;
    }

private:
    Scratch m_scratch;
    QString m_repositoryPath;
    qsizetype m_commitCount = 0;
    DevNull m_devNull;
    std::unique_ptr<HistoryModelSetup> m_setup;
    QList<CommitInfo> m_allCommits;
};

void gitAlone(benchmark::State& state, Context& context, const QStringList& arguments)
{
    timeChild(state, context.gitCall(arguments));
}

void firstPage(benchmark::State& state, Context& context)
{
    timeFirstPage(state, context.setup());
}

void allPages(benchmark::State& state, Context& context)
{
    HistoryModelSetup& setup = context.setup();
    for (auto _ : state) {
        std::unique_ptr<HistoryViewModel> model = setup.model();
        const qsizetype count = loadEverything(*model);
        const bool graphed = model->graphNodes().size() == count;
        state.PauseTiming();
        model.reset();
        // Hands the freed heap back, for the baselines' fork() (see allCommits()).
        ::malloc_trim(0);
        state.ResumeTiming();
        if (count != context.commitCount() || !graphed) {
            state.SkipWithError("the model did not load the whole history with its graph");
            break;
        }
    }
    state.counters["commits"] = double(context.commitCount());
}

void graphLayout(benchmark::State& state, Context& context)
{
    const QList<CommitInfo>& commits = context.allCommits();
    for (auto _ : state) {
        CommitGraphBuilder builder;
        benchmark::DoNotOptimize(builder.build(commits));
    }
    state.counters["commits"] = double(commits.size());
}

void peakMemory(benchmark::State& state, Context& context)
{
    const ChildCall git = context.gitCall(LogParser::logStreamArguments());
    const ChildCall loader = selfCall({peakRssOption, context.repositoryPath().toStdString()});
    const QTemporaryDir reports;
    const QString reportFile = reports.filePath(QStringLiteral("peak"));
    long long gitPeak = 0;
    long long modelPeak = 0;
    for (auto _ : state) {
        gitPeak = peakResidentBytes(git, reportFile);
        QByteArray loaded;
        modelPeak = peakResidentBytes(loader, reportFile, &loaded);
        if (gitPeak < 0 || modelPeak < 0 || loaded.trimmed().toLongLong() != context.commitCount()) {
            state.SkipWithError("a child failed or the model loaded the wrong number of commits");
            break;
        }
    }
    state.counters["git_peak_bytes"] = double(gitPeak);
    state.counters["model_peak_bytes"] = double(modelPeak);
}

// The child of memory/history: loads the whole history into the model and
// prints the commit count; its peak memory is what the parent reads.
int loadHistoryForPeak(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return printWholeHistoryCount(QFile::decodeName(argv[2]));
}

void registerBenchmarks(Context& context)
{
    const auto add = [&context](const std::string& name, auto body) {
        return addBenchmark(context, name, body)->Unit(benchmark::kMillisecond);
    };
    const QStringList firstPageArguments = LogParser::logArguments(HistoryViewModel::pageSize, 0);
    const QStringList walkArguments = LogParser::logStreamArguments();
    add("first_page/git", [firstPageArguments](benchmark::State& s, Context& c) { gitAlone(s, c, firstPageArguments); });
    add("first_page/model", &firstPage);
    add("all_pages/git", [walkArguments](benchmark::State& s, Context& c) { gitAlone(s, c, walkArguments); });
    add("all_pages/model", &allPages);
    add("graph/layout", &graphLayout);
    add("memory/history", &peakMemory)->Iterations(1);
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], pallix::peakRssOption) == 0)
        return pallix::loadHistoryForPeak(argc, argv);
    return pallix::bench::runBenchmarks(argc, argv, "HistoryBench", &pallix::registerBenchmarks);
}
