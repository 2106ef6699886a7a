// What parsing a large unified diff costs next to git producing it. The
// repository holds two commits; the second changes every file in many places,
// so that "git diff" between them prints a little over 200,000 lines: a few
// hundred files, about fifty hunks each, some lines non-ASCII.
//
//   diff/git             git alone: the two-revision diff vector, run with
//                        fork + execve, standard output read to end of file
//                        and thrown away.
//   diff/parse           DiffParser::parseFiles over bytes captured once from
//                        that git; the records are freed outside the timing.
//   diff/parseFileDiffs  the commit form (statuses, type-change pairs), likewise.
//   diff/parseAndFree    parseFiles with the freeing of the records timed too.
//
// bench/compare-diff.sh turns them into ratios against diff/git.

#include "BenchSupport.h"
#include "Parsers/DiffParser.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace pallix {

namespace {

using namespace bench;

constexpr int fileCount = 441;
constexpr int linesPerFile = 600;
constexpr int changeEvery = 12;  // one changed line every 12: hunks of 3 + 2 + 3 lines

// ---------------------------------------------------------------------------
// The repository.

std::string fileLine(int file, int line, int revision)
{
    char text[160];
    if (line % 20 == 5)
        std::snprintf(text, sizeof text, "    // Größe der Einträge für Datei %d, Zeile %d (Fassung %d)\n", file, line,
                      revision);
    else
        std::snprintf(text, sizeof text, "    result = compute_value(table[%d], offset + %d, flags | %d);\n", line,
                      file, revision);
    return text;
}

// Every line as the first commit has it, or every twelfth one changed.
std::string fileContent(int file, int revision)
{
    std::string content;
    for (int line = 0; line < linesPerFile; ++line)
        content += fileLine(file, line, revision == 2 && line % changeEvery == changeEvery / 2 ? 2 : 1);
    return content;
}

std::string fastImportStream()
{
    std::string stream;
    for (int revision = 1; revision <= 2; ++revision) {
        stream += "commit refs/heads/main\nmark :" + std::to_string(revision) + "\n";
        stream += "committer Bench <bench@example.com> " + std::to_string(1700000000 + revision) + " +0000\n";
        appendData(stream, "Revision " + std::to_string(revision) + "\n");
        if (revision == 2)
            stream += "from :1\n";
        for (int file = 0; file < fileCount; ++file) {
            char path[64];
            std::snprintf(path, sizeof path, "src/part%02d/file%04d.c", file / 50, file);
            stream += "M 100644 inline " + std::string(path) + "\n";
            appendData(stream, fileContent(file, revision));
        }
        stream += "\n";
    }
    return stream;
}

// Generates the repository at `repository` and returns the diff between its
// two commits as the baseline runs it.
ChildCall makeRepository(const Scratch& scratch, const QString& repository)
{
    scratch.importRepository(repository, fastImportStream(), 2);
    return scratch.gitCall(
        DiffParser::revisionsArguments(QStringLiteral("main~1"), QStringLiteral("main"), QStringLiteral(".")),
        repository);
}

struct Context {
    Scratch scratch;
    ChildCall diff = makeRepository(scratch, scratch.path(QStringLiteral("repository")));
    DevNull devNull;    // git's standard error
    QByteArray output;  // what the diff printed, captured once
    long long lines = 0;

    Context()
    {
        if (runToPipe(diff, -1, devNull.fd(), &output) <= 0)
            throw std::runtime_error("git diff printed nothing");
        lines = output.count('\n');
        std::fprintf(stderr, "DiffBench: the diff has %lld lines, %lld bytes\n", lines,
                     static_cast<long long>(output.size()));
    }
};

void gitAlone(benchmark::State& state, const Context& context)
{
    for (auto _ : state) {
        const long long bytes = runToPipe(context.diff, -1, context.devNull.fd());
        if (bytes != context.output.size()) {
            state.SkipWithError("git printed a different diff");
            break;
        }
    }
    state.counters["lines"] = double(context.lines);
}

template <typename Parse>
void parserAlone(benchmark::State& state, const Context& context, Parse parse, bool timeFreeing)
{
    for (auto _ : state) {
        auto files = parse(context.output);
        benchmark::DoNotOptimize(files);
        if (files.size() != fileCount) {
            state.SkipWithError("the parser found the wrong number of files");
            break;
        }
        if (!timeFreeing)
            state.PauseTiming();
        files = {};
        if (!timeFreeing)
            state.ResumeTiming();
    }
    state.counters["lines"] = double(context.lines);
}

// The baseline comes first, before anything has grown the heap.
void registerBenchmarks(Context& context)
{
    const auto add = [&context](const std::string& name, auto body) {
        addBenchmark(context, name, body)->Unit(benchmark::kMillisecond);
    };
    add("diff/git", [](benchmark::State& s, Context& c) { gitAlone(s, c); });
    add("diff/parse", [](benchmark::State& s, Context& c) { parserAlone(s, c, &DiffParser::parseFiles, false); });
    add("diff/parseFileDiffs",
        [](benchmark::State& s, Context& c) { parserAlone(s, c, &DiffParser::parseFileDiffs, false); });
    add("diff/parseAndFree", [](benchmark::State& s, Context& c) { parserAlone(s, c, &DiffParser::parseFiles, true); });
}

}  // namespace

}  // namespace pallix

int main(int argc, char** argv)
{
    return pallix::bench::runBenchmarks(argc, argv, "DiffBench", &pallix::registerBenchmarks);
}
