// The diff view on a diff of 100,000 lines: opening it, and painting frame
// after frame while scrolling from the top to the bottom a page at a time.
// Each frame is what the screen would show: the viewport rendered whole.
#include "UI/DiffView.h"
#include "UI/FlatScrollBarStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace pallix;

// 1,000 hunks of 100 lines each.
constexpr int lineCount = 100'000;
constexpr int linesPerHunk = 100;

// Hunks of context, deletions and additions in turn, with lines of code length.
DiffResult largeDiff()
{
    DiffResult diff;
    diff.filePath = QStringLiteral("generated/large.cpp");
    int oldLine = 1;
    int newLine = 1;
    for (int hunkIndex = 0; hunkIndex < lineCount / linesPerHunk; ++hunkIndex) {
        HunkData hunk;
        hunk.id = QString::number(hunkIndex);
        hunk.oldStart = oldLine;
        hunk.newStart = newLine;
        for (int index = 0; index < linesPerHunk; ++index) {
            DiffLine line;
            line.hunkIndex = hunkIndex;
            line.index = index;
            const int kind = index % 10;
            // Indices 0–5 are context, 6–7 deletions and 8–9 additions, so each hunk has 60
            // context lines, 20 deletions and 20 additions.
            line.type = kind < 6 ? DiffLineType::context : kind < 8 ? DiffLineType::deletion : DiffLineType::addition;
            line.raw = QStringLiteral("    const int value_%1 = compute(%1, \"text\"); // a comment %2")
                           .arg(hunkIndex * linesPerHunk + index)
                           .arg(kind)
                           .toUtf8();
            // Context and deletions advance the old numbering; context and additions advance the
            // new.
            if (line.type != DiffLineType::addition)
                line.oldLineNumber = oldLine++;
            if (line.type != DiffLineType::deletion)
                line.newLineNumber = newLine++;
            hunk.lines.append(line);
        }
        // In the first hunk `oldLine` goes from 1 to 81, so `oldCount` is 80 and the header reads
        // "@@ -1,80 +1,80 @@".
        hunk.oldCount = oldLine - hunk.oldStart;
        hunk.newCount = newLine - hunk.newStart;
        hunk.header = QStringLiteral("@@ -%1,%2 +%3,%4 @@ void generated()")
                          .arg(hunk.oldStart)
                          .arg(hunk.oldCount)
                          .arg(hunk.newStart)
                          .arg(hunk.newCount);
        diff.hunks.append(hunk);
    }
    return diff;
}

const DiffResult& sharedDiff()
{
    // Built on the first call and reused by every later one.
    static const DiffResult diff = largeDiff();
    return diff;
}

void BM_OpenLargeDiff(benchmark::State& state)
{
    ui::DiffView view;
    view.resize(1200, 800);
    for (auto _ : state) {
        view.setDiff(sharedDiff(), DiffSide::unstaged);
        // The diff is cleared between iterations, so every `setDiff` opens it from nothing.
        view.setDiff(std::nullopt, DiffSide::unstaged);
    }
}
BENCHMARK(BM_OpenLargeDiff)->Unit(benchmark::kMillisecond);

// One pass from top to bottom per iteration; the slowest frame is reported.
void BM_ScrollLargeDiffTopToBottom(benchmark::State& state)
{
    ui::DiffView view;
    view.resize(1200, 800);
    view.show();
    view.setDiff(sharedDiff(), DiffSide::unstaged);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* scroll = view.verticalScrollBar();
    qint64 frames = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        // The position advances a page step at a time up to the scroll bar's maximum, which is
        // read again on each step.
        for (int position = 0; position <= scroll->maximum(); position += scroll->pageStep()) {
            QElapsedTimer timer;
            timer.start();
            scroll->setValue(position);
            view.viewport()->render(&frame);
            // Each frame's time covers both the scroll and the render.
            slowest = std::max(slowest, timer.nsecsElapsed());
            ++frames;
        }
    }
    // kAvgIterations divides the total by the iteration count, giving frames per pass. kIsRate
    // with kInvert turns frames over the run's time into time per frame.
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["slowestFrameMs"] = double(slowest) / 1e6;
    state.counters["frameMs"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
}
// Exactly two passes are run, whatever the time they take.
BENCHMARK(BM_ScrollLargeDiffTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    // A platform chosen by the caller is kept; the offscreen platform is used otherwise, so no
    // display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pallix::ui::FlatScrollBarStyle::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
