// The History screen on the 80,000-commit repository of HistoryRepository.h,
// on the offscreen platform, against the history model alone in the same run:
//
//   first_rows/model   the model's first page with its graph, no view
//   first_rows/view    from asking a screen on a freshly opened tab to show
//                      to its first rows painted
//   scroll/view        scrolling the whole history to the last commit a page
//                      at a time, each step a painted frame of the list; the
//                      pages are read as the view asks for them. Counters:
//                      every frame's time (slowest, 99th percentile, count
//                      over 16 ms) and every event the interface thread
//                      handled between the frames (arriving pages, layouts),
//                      timed one by one, since each holds a frame back
//   memory/view        peak resident memory of a process showing the screen
//                      scrolled to the last commit, and of one that reads the
//                      same history into the model alone (child processes)
//
// bench/compare-history-view.sh turns the figures into ratios.

#include "BenchSupport.h"
#include "Core/WaitFor.h"
#include "HistoryRepository.h"
#include "Settings/Defaults.h"
#include "Structure/RepositoryRefs.h"
#include "UI/FlatScrollBarStyle.h"
#include "UI/History/CommitListModel.h"
#include "UI/History/HistoryScreen.h"
#include "UI/RepositoryWorkspace.h"
#include "Workspace/HistoryViewModel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace pallix {

namespace {

using namespace bench;

const char* const viewPeakOption = "--peak-rss-of-view";
const char* const modelPeakOption = "--peak-rss-of-model";
constexpr int screenWidth = 1200;
constexpr int screenHeight = 800;
constexpr qint64 frameBudgetNs = 16'000'000;
constexpr int waitLimitMs = 120'000;
constexpr int stuckLimitMs = 2'000;

// Times every event the application delivers from its event loop while a
// list of slices is given; events sent from within one are part of it.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    void recordInto(std::vector<qint64>* slices) { m_slices = slices; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_slices || m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        m_slices->push_back(timer.nsecsElapsed());
        return handled;
    }

private:
    std::vector<qint64>* m_slices = nullptr;
    int m_depth = 0;
};

TimedApplication& application()
{
    return *static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Runs the event loop until `condition` holds, waking for each event rather
// than polling on a clock; false after a generous bound.
bool processUntil(const std::function<bool()>& condition, int limitMs = waitLimitMs)
{
    const QDeadlineTimer deadline(limitMs);
    // Wakes the loop now and then, so that the bound is checked even when
    // nothing else happens.
    QTimer tick;
    tick.start(100);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A tab on the repository with the History screen on it, not shown yet. The
// refs are read, as they are for the model alone; the history is not, so
// that showing the screen reads its first page (the window's first refresh
// would otherwise have read it already).
struct OpenScreen {
    std::unique_ptr<ui::RepositoryWorkspace> workspace;
    std::unique_ptr<ui::HistoryScreen> screen;
};

class Context {
public:
    // The cached repository unless `repository` names one.
    explicit Context(const QString& repository = {})
        : m_repositoryPath(repository.isEmpty() ? cachedHistoryRepository(m_scratch) : repository)
        , m_commitCount(countCommits(m_scratch, m_repositoryPath))
    {
    }

    const QString& repositoryPath() const { return m_repositoryPath; }
    qsizetype commitCount() const { return m_commitCount; }

    HistoryModelSetup& modelSetup()
    {
        if (!m_modelSetup)
            m_modelSetup = std::make_unique<HistoryModelSetup>(m_scratch, m_repositoryPath);
        return *m_modelSetup;
    }

    OpenScreen openScreen()
    {
        OpenScreen open;
        open.workspace = waitForTask(ui::RepositoryWorkspace::open(m_repositoryPath, m_scratch.runner(), &m_defaults));
        waitForTask(open.workspace->refs().refresh());
        open.screen = std::make_unique<ui::HistoryScreen>(*open.workspace);
        open.screen->resize(screenWidth, screenHeight);
        return open;
    }

private:
    Scratch m_scratch;
    QString m_repositoryPath;
    qsizetype m_commitCount = 0;
    InMemoryDefaults m_defaults;
    std::unique_ptr<HistoryModelSetup> m_modelSetup;
};

// Shows the screen and waits until its first rows are painted.
bool showFirstRows(ui::HistoryScreen& screen)
{
    screen.show();
    if (!processUntil([&screen] { return screen.listModel()->rowCount() > 0; }))
        return false;
    screen.commitList()->viewport()->repaint();
    return true;
}

struct ScrollPass {
    std::vector<qint64> frames;
    std::vector<qint64> events;
    // Times the view sat at its end with more history to read and no page
    // asked for: the bench asked then, so that the pass goes on.
    int unrequestedPages = 0;
    bool reachedEnd = false;
};

// Scrolls a shown screen from the top to the last commit a page at a time.
// Each step moves the scroll bar and paints the list (one frame); between
// steps the events that came in are handled, each timed.
ScrollPass scrollToEnd(ui::HistoryScreen& screen)
{
    ScrollPass pass;
    QListView* list = screen.commitList();
    QScrollBar* bar = list->verticalScrollBar();
    HistoryViewModel& history = screen.history();
    const QDeadlineTimer deadline(10 * waitLimitMs);
    application().recordInto(&pass.events);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        if (bar->value() < bar->maximum()) {
            application().recordInto(nullptr);
            QElapsedTimer timer;
            timer.start();
            bar->setValue(std::min(bar->value() + bar->pageStep(), bar->maximum()));
            list->viewport()->repaint();
            pass.frames.push_back(timer.nsecsElapsed());
            application().recordInto(&pass.events);
            continue;
        }
        if (!history.hasMore() && !history.isLoading()) {
            pass.reachedEnd = true;
            break;
        }
        // At the end of what is loaded: the page the view asked for is on its way.
        if (history.isLoading()) {
            if (!processUntil([&history] { return !history.isLoading(); }))
                break;
            continue;
        }
        // The rows of the last page may still wait for their layout; when
        // the bar does not grow and no page is read, the view asked for none.
        const auto moving = [&] { return bar->maximum() > bar->value() || history.isLoading() || !history.hasMore(); };
        if (!processUntil(moving, stuckLimitMs)) {
            ++pass.unrequestedPages;
            list->model()->fetchMore({});
        }
    }
    application().recordInto(nullptr);
    return pass;
}

qint64 percentile(std::vector<qint64> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

void reportTimes(benchmark::State& state, const std::string& name, const std::vector<qint64>& times)
{
    const auto over = std::count_if(times.begin(), times.end(), [](qint64 time) { return time > frameBudgetNs; });
    state.counters[name + "s"] = double(times.size());
    state.counters["slowest_" + name + "_ms"] = double(percentile(times, 1.0)) / 1e6;
    state.counters["p99_" + name + "_ms"] = double(percentile(times, 0.99)) / 1e6;
    state.counters[name + "s_over_16ms"] = double(over);
}

void firstRowsOfModel(benchmark::State& state, Context& context)
{
    timeFirstPage(state, context.modelSetup());
}

void firstRowsOfView(benchmark::State& state, Context& context)
{
    for (auto _ : state) {
        state.PauseTiming();
        OpenScreen open = context.openScreen();
        state.ResumeTiming();
        const bool shown = showFirstRows(*open.screen);
        state.PauseTiming();
        open = {};
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("no rows came");
            break;
        }
    }
}

void scrollView(benchmark::State& state, Context& context)
{
    ScrollPass whole;
    for (auto _ : state) {
        state.PauseTiming();
        OpenScreen open = context.openScreen();
        const bool shown = showFirstRows(*open.screen);
        state.ResumeTiming();
        ScrollPass pass = scrollToEnd(*open.screen);
        const qsizetype loaded = open.screen->history().commits().size();
        state.PauseTiming();
        open = {};
        state.ResumeTiming();
        if (!shown || !pass.reachedEnd || loaded != context.commitCount()) {
            state.SkipWithError("the view did not reach the last commit");
            break;
        }
        whole.frames.insert(whole.frames.end(), pass.frames.begin(), pass.frames.end());
        whole.events.insert(whole.events.end(), pass.events.begin(), pass.events.end());
        whole.unrequestedPages += pass.unrequestedPages;
    }
    reportTimes(state, "frame", whole.frames);
    reportTimes(state, "event", whole.events);
    state.counters["unrequested_pages"] = double(whole.unrequestedPages);
}

void peakMemory(benchmark::State& state, Context& context)
{
    const std::string repository = context.repositoryPath().toStdString();
    const ChildCall model = selfCall({modelPeakOption, repository});
    const ChildCall view = selfCall({viewPeakOption, repository});
    const QTemporaryDir reports;
    const QString reportFile = reports.filePath(QStringLiteral("peak"));
    long long modelPeak = 0;
    long long viewPeak = 0;
    for (auto _ : state) {
        QByteArray modelCount;
        modelPeak = peakResidentBytes(model, reportFile, &modelCount);
        QByteArray viewCount;
        viewPeak = peakResidentBytes(view, reportFile, &viewCount);
        if (modelPeak < 0 || viewPeak < 0 || modelCount.trimmed().toLongLong() != context.commitCount()
            || viewCount.trimmed().toLongLong() != context.commitCount()) {
            state.SkipWithError("a child failed or did not read the whole history");
            break;
        }
    }
    state.counters["model_peak_bytes"] = double(modelPeak);
    state.counters["view_peak_bytes"] = double(viewPeak);
}

// The child of memory/view: the screen scrolled to the last commit; prints
// the commit count.
int showWholeHistoryForPeak(const QString& repository)
{
    try {
        Context context(repository);
        OpenScreen open = context.openScreen();
        if (!showFirstRows(*open.screen) || !scrollToEnd(*open.screen).reachedEnd)
            return 1;
        waitForTask(open.screen->history().settled());
        std::printf("%lld\n", static_cast<long long>(open.screen->history().commits().size()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "HistoryViewBench: %s\n", error.what());
        return 1;
    }
}

void registerBenchmarks(Context& context)
{
    const auto add = [&context](const std::string& name, auto body) {
        return addBenchmark(context, name, body)->Unit(benchmark::kMillisecond);
    };
    // Each iteration of the view's opens a tab of its own first, outside the timing.
    add("first_rows/model", &firstRowsOfModel)->Iterations(10);
    add("first_rows/view", &firstRowsOfView)->Iterations(10);
    add("scroll/view", &scrollView)->Iterations(1);
    add("memory/view", &peakMemory)->Iterations(1);
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], pallix::modelPeakOption) == 0) {
        QCoreApplication application(argc, argv);
        return pallix::bench::printWholeHistoryCount(QFile::decodeName(argv[2]));
    }
    // The application's log and the offscreen platform's notes would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.*=false\npallix.*=false\ndefault.warning=false"));
    pallix::TimedApplication application(argc, argv);
    pallix::ui::FlatScrollBarStyle::install();
    if (argc == 3 && std::strcmp(argv[1], pallix::viewPeakOption) == 0)
        return pallix::showWholeHistoryForPeak(QFile::decodeName(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        pallix::Context context;
        pallix::registerBenchmarks(context);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "HistoryViewBench: %s\n", error.what());
        return 2;
    }
    benchmark::Shutdown();
    return 0;
}
