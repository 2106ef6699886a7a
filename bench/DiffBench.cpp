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

#include "Parsers/DiffParser.h"
#include "Process/LocalGitRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix {

namespace {

constexpr int fileCount = 441;
constexpr int linesPerFile = 600;
constexpr int changeEvery = 12;  // one changed line every 12: hunks of 3 + 2 + 3 lines
constexpr size_t readSize = 64 * 1024;

const std::string gitPath = "/usr/bin/git";

// ---------------------------------------------------------------------------
// git without Qt: the baseline.

// Strings in the form execve takes; the pointers point into the object itself.
class StringVector {
public:
    explicit StringVector(std::vector<std::string> strings) : m_strings(std::move(strings))
    {
        for (std::string& entry : m_strings)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    StringVector(const StringVector&) = delete;
    StringVector& operator=(const StringVector&) = delete;

    char* const* data() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// A prepared git call with the environment LocalGitRunner would give it, so
// that the baseline's git does the same work (locale, configuration).
class GitCall {
public:
    GitCall(const QStringList& arguments, const QString& directory, const Environment& isolation)
        : m_arguments(argumentStrings(arguments)), m_environment(environmentStrings(arguments, directory, isolation)),
          m_directory(directory.toStdString())
    {
    }

    // Runs git with standard output on a pipe read to end of file, kept in
    // `captured` when given, and standard input from `inputPath`. Returns the
    // byte count, -1 on any failure.
    long long run(QByteArray* captured = nullptr, const char* inputPath = "/dev/null") const
    {
        static char buffer[readSize];
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0)
            return -1;
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const int input = ::open(inputPath, O_RDONLY | O_CLOEXEC);
        const pid_t pid = input < 0 ? -1 : ::fork();
        if (pid == 0) {
            ::dup2(input, STDIN_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            if (::chdir(m_directory.c_str()) != 0)
                ::_exit(126);
            ::execve(gitPath.c_str(), m_arguments.data(), m_environment.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        ::close(devNull);
        ::close(input);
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
        int status = 0;
        while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return total;
    }

private:
    static std::vector<std::string> argumentStrings(const QStringList& arguments)
    {
        std::vector<std::string> strings{"git"};
        for (const QString& argument : arguments)
            strings.push_back(argument.toStdString());
        return strings;
    }

    static std::vector<std::string> environmentStrings(const QStringList& arguments, const QString& directory,
                                                       const Environment& isolation)
    {
        const GitInvocation invocation{arguments, directory, {}, {}, std::nullopt};
        const Environment environment = LocalGitRunner::childEnvironment(
            LocalGitRunner::currentProcessEnvironment(), invocation,
            [isolation](const QString&, const Environment&) { return isolation; });
        std::vector<std::string> strings;
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            strings.push_back(it.key().toStdString() + "=" + it.value().toStdString());
        return strings;
    }

    StringVector m_arguments;
    StringVector m_environment;
    std::string m_directory;
};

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
        const std::string message = "Revision " + std::to_string(revision) + "\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (revision == 2)
            stream += "from :1\n";
        for (int file = 0; file < fileCount; ++file) {
            char path[64];
            std::snprintf(path, sizeof path, "src/part%02d/file%04d.c", file / 50, file);
            const std::string content = fileContent(file, revision);
            stream += "M 100644 inline " + std::string(path) + "\ndata " + std::to_string(content.size()) + "\n"
                      + content + "\n";
        }
        stream += "\n";
    }
    return stream;
}

struct Context {
    QTemporaryDir root;
    Environment isolation;
    QString repository;
    std::unique_ptr<GitCall> diff;
    QByteArray output;  // what the diff printed, captured once
    long long lines = 0;

    Context()
    {
        if (!root.isValid())
            throw std::runtime_error("cannot create a temporary folder");
        QFile(root.filePath(QStringLiteral("gitconfig"))).open(QIODevice::WriteOnly);
        isolation = {{QStringLiteral("GIT_CONFIG_GLOBAL"), root.filePath(QStringLiteral("gitconfig"))},
                     {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")}};
        repository = root.filePath(QStringLiteral("repository"));
        QDir().mkpath(repository);
        runSetup({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});

        const std::string stream = fastImportStream();
        const QString streamPath = root.filePath(QStringLiteral("history.stream"));
        QFile streamFile(streamPath);
        if (!streamFile.open(QIODevice::WriteOnly)
            || streamFile.write(stream.data(), qint64(stream.size())) != qint64(stream.size()))
            throw std::runtime_error("cannot write the fast-import stream");
        streamFile.close();
        runSetup({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, streamPath);

        diff = std::make_unique<GitCall>(
            DiffParser::revisionsArguments(QStringLiteral("main~1"), QStringLiteral("main"), QStringLiteral(".")),
            repository, isolation);
        if (diff->run(&output) <= 0)
            throw std::runtime_error("git diff printed nothing");
        lines = output.count('\n');
    }

    void runSetup(const QStringList& arguments, const QString& inputFile = {}) const
    {
        const GitCall call(arguments, repository, isolation);
        const QByteArray input = inputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(inputFile);
        if (call.run(nullptr, input.constData()) < 0)
            throw std::runtime_error("git " + arguments.join(QLatin1Char(' ')).toStdString() + " failed");
    }
};

void gitAlone(benchmark::State& state, const Context& context)
{
    for (auto _ : state) {
        const long long bytes = context.diff->run();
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
        benchmark::RegisterBenchmark(name.c_str(), [&context, body](benchmark::State& state) { body(state, context); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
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
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        pallix::Context context;
        std::fprintf(stderr, "DiffBench: the diff has %lld lines, %lld bytes\n", context.lines,
                     static_cast<long long>(context.output.size()));
        pallix::registerBenchmarks(context);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "DiffBench: %s\n", error.what());
        return 2;
    }
    benchmark::Shutdown();
    return 0;
}
