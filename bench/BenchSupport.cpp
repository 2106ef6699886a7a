/*
 * Helpers for benchmarks that run child processes directly with fork and execve. A `ChildCall` is
 * prepared ahead of time, and `runToPipe` starts it with `startChild`, drains its standard output
 * through a pipe with `readToEnd`, then reaps it with `waitStatus`. `timeChild` and
 * `peakResidentBytes` build on that path, the latter by running the call under /usr/bin/time.
 * `Scratch` owns a temporary folder with an empty global git configuration, builds git calls that
 * carry that isolation, and creates repositories there with git fast-import.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix::bench {

namespace {

// Size of the one buffer `readToEnd` reads into: 64 KiB per `read` call.
constexpr size_t readSize = 64 * 1024;

}  // namespace

ExecStrings::ExecStrings(std::vector<std::string> strings) : m_strings(std::move(strings))
{
    // The pointers are taken only after `m_strings` has its final size, and it is never resized
    // afterwards, so they stay valid.
    for (std::string& entry : m_strings)
        m_pointers.push_back(entry.data());
    // execve needs the trailing null pointer to find the end of both lists.
    m_pointers.push_back(nullptr);
}

ExecStrings environmentStrings(const Environment& environment)
{
    std::vector<std::string> strings;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        strings.push_back(it.key().toStdString() + "=" + it.value().toStdString());
    return ExecStrings(std::move(strings));
}

pid_t startChild(const ChildCall& call, int stdinFd, int stdoutFd, int stderrFd)
{
    const pid_t pid = ::fork();
    // The child only duplicates descriptors, changes directory and calls execve or `_exit`.
    // `_exit` skips the atexit handlers and stdio buffers it inherited from the parent. Exit code
    // 126 means the directory could not be entered and 127 means execve failed. Either one makes
    // `waitStatus` return non-zero.
    if (pid == 0) {
        if (stdinFd >= 0)
            ::dup2(stdinFd, STDIN_FILENO);
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        if (stderrFd >= 0)
            ::dup2(stderrFd, STDERR_FILENO);
        if (::chdir(call.directory.c_str()) != 0)
            ::_exit(126);
        ::execve(call.executable.c_str(), call.arguments.data(), call.environment.data());
        ::_exit(127);
    }
    return pid;
}

int waitStatus(pid_t pid)
{
    int status = 0;
    // A wait interrupted by a signal is retried; any other error gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child that was killed by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makePipe(std::array<int, 2>& ends)
{
    // O_CLOEXEC is set when the pipe is created, so the ends are never open without the flag.
    return ::pipe2(ends.data(), O_CLOEXEC) == 0;
}

// `m_fd` is -1 when the open fails, and the destructor then closes nothing.
DevNull::DevNull() : m_fd(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}

DevNull::~DevNull()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

long long readToEnd(int fd, QByteArray* captured)
{
    // The buffer is static, so every call reads into the same 64 KiB.
    static char buffer[readSize];
    long long total = 0;
    for (;;) {
        // Bytes are counted even when `captured` is null; 0 means end of file, and EINTR simply
        // reads again.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            total += count;
            if (captured)
                captured->append(buffer, count);
        } else if (count == 0) {
            return total;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

long long runToPipe(const ChildCall& call, int stdinFd, int stderrFd, QByteArray* captured)
{
    std::array<int, 2> ends{};
    if (!makePipe(ends))
        return -1;
    // The parent closes its write end right after the fork, so the only writer left is the child.
    // End of file then arrives when the child exits. The end is closed even when the fork failed.
    const pid_t pid = startChild(call, stdinFd, ends[1], stderrFd);
    ::close(ends[1]);
    // The pipe is drained before waiting: a child that filled the pipe's buffer would block
    // forever if we waited first.
    const long long bytes = pid > 0 ? readToEnd(ends[0], captured) : -1;
    ::close(ends[0]);
    // A non-zero exit gives -1 even when the child printed output.
    if (pid <= 0 || waitStatus(pid) != 0)
        return -1;
    return bytes;
}

long long timeChild(benchmark::State& state, const ChildCall& call)
{
    const DevNull devNull;
    long long bytes = 0;
    // Each iteration is one full fork, execve, read and wait. A byte count of 0 or less stops the
    // run.
    for (auto _ : state) {
        bytes = runToPipe(call, -1, devNull.fd());
        if (bytes <= 0) {
            state.SkipWithError("git failed or printed nothing");
            break;
        }
    }
    return bytes;
}

long long peakResidentBytes(const ChildCall& call, const QString& reportFile, QByteArray* output)
{
    // GNU time's `%M` writes the maximum resident set size in kilobytes to the `-o` file, so the
    // report stays out of the captured output.
    std::vector<std::string> argv{"time", "-f", "%M", "-o", reportFile.toStdString(), call.executable};
    // The original argv[0] is skipped, because the executable's path takes its place after
    // `time`'s own options.
    for (char* const* argument = call.arguments.data() + 1; *argument; ++argument)
        argv.emplace_back(*argument);
    std::vector<std::string> environment;
    // The environment is rebuilt from its strings, since `ExecStrings` cannot be copied.
    for (char* const* variable = call.environment.data(); *variable; ++variable)
        environment.emplace_back(*variable);
    const ChildCall timed{"/usr/bin/time", ExecStrings(std::move(argv)), ExecStrings(std::move(environment)),
                          call.directory};
    const DevNull devNull;
    // When `output` is wanted, standard error stays ours; otherwise it goes to /dev/null.
    if (runToPipe(timed, -1, output ? -1 : devNull.fd(), output) <= 0)
        return -1;
    QFile report(reportFile);
    if (!report.open(QIODevice::ReadOnly))
        return -1;
    // A report of "52340\n" becomes 52340 KiB, which is 53,596,160 bytes. An empty or unparsable
    // report gives 0 and so -1.
    const long long kilobytes = report.readAll().trimmed().toLongLong();
    return kilobytes > 0 ? kilobytes * 1024 : -1;
}

ChildCall selfCall(const std::vector<std::string>& arguments)
{
    // On Linux, /proc/self/exe links to the running executable.
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
    std::vector<std::string> argv{self};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    // `environ` is this process's own environment.
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    return {self, ExecStrings(std::move(argv)), ExecStrings(std::move(environment)), QDir::tempPath().toStdString()};
}

Scratch::Scratch()
{
    // Without a folder nothing else can work, so construction throws.
    if (!m_root.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The empty file that GIT_CONFIG_GLOBAL points to.
    writeFile(path(QStringLiteral("gitconfig")), {});
}

QString Scratch::path(const QString& name) const
{
    return QDir(m_root.path()).filePath(name);
}

Environment Scratch::isolation() const
{
    // GIT_CONFIG_NOSYSTEM skips the system configuration. The fixed names and dates make commit
    // ids the same from run to run, since git hashes them into each commit.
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

std::shared_ptr<LocalGitRunner> Scratch::runner() const
{
    // The isolation is computed once and captured by value, then returned for every invocation
    // whatever it asks for.
    return std::make_shared<LocalGitRunner>(
        gitPath, [isolation = isolation()](const GitInvocation&, const Environment&) { return isolation; });
}

Environment Scratch::childEnvironment(const QString& directory, const Environment& callEnvironment) const
{
    const GitInvocation invocation{{}, directory, isolation(), callEnvironment, std::nullopt};
    return LocalGitRunner::childEnvironment(LocalGitRunner::currentProcessEnvironment(), invocation, {});
}

ChildCall Scratch::gitCall(const QStringList& arguments, const QString& directory,
                           const Environment& callEnvironment) const
{
    // argv[0] is "git", while the file actually run is `gitPath`.
    std::vector<std::string> argv{"git"};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return ChildCall{gitPath.toStdString(), ExecStrings(std::move(argv)),
                     environmentStrings(childEnvironment(directory, callEnvironment)), directory.toStdString()};
}

QByteArray Scratch::git(const QStringList& arguments, const QString& directory, const QString& inputFile) const
{
    const ChildCall setup = gitCall(arguments, directory);
    const QString errorPath = path(QStringLiteral("setup-stderr"));
    // Without an input file the child reads /dev/null, never our standard input.
    const QByteArray inputPath = inputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(inputFile);
    const int stdinFd = ::open(inputPath.constData(), O_RDONLY | O_CLOEXEC);
    // Standard error goes to a file that is truncated on every call and read back only when the
    // command fails.
    const int stderrFd =
        ::open(QFile::encodeName(errorPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QByteArray output;
    // If either descriptor could not be opened, the command counts as failed without being run.
    const long long bytes = stdinFd >= 0 && stderrFd >= 0 ? runToPipe(setup, stdinFd, stderrFd, &output) : -1;
    if (stdinFd >= 0)
        ::close(stdinFd);
    if (stderrFd >= 0)
        ::close(stderrFd);
    if (bytes < 0) {
        QFile errors(errorPath);
        const QByteArray text = errors.open(QIODevice::ReadOnly) ? errors.readAll() : QByteArray();
        throw std::runtime_error("git " + arguments.join(QLatin1Char(' ')).toStdString()
                                 + " failed: " + text.toStdString());
    }
    return output;
}

std::vector<QByteArray> Scratch::importRepository(const QString& repository, const std::string& stream,
                                                  int markCount) const
{
    git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main"), repository},
        root());
    const QString streamPath = path(QStringLiteral("history.stream"));
    const QString marksPath = path(QStringLiteral("history.marks"));
    // `fromRawData` copies nothing; `stream` outlives the write.
    writeFile(streamPath, QByteArray::fromRawData(stream.data(), qsizetype(stream.size())));
    // fast-import reads the stream as its standard input and writes one ":mark id" line per mark
    // to `marksPath`.
    git({QStringLiteral("fast-import"), QStringLiteral("--quiet"), QStringLiteral("--export-marks=") + marksPath},
        repository, streamPath);
    QFile::remove(streamPath);

    // ":<mark> <id>" lines.
    QFile marks(marksPath);
    if (!marks.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fast-import marks");
    // Ids are indexed by mark, so slot 0 stays empty. For ":2 abc", `space` is 2 and `mid(1, 1)`
    // gives "2", so `ids[2]` becomes "abc".
    std::vector<QByteArray> ids(size_t(markCount) + 1);
    for (const QByteArray& line : marks.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (!line.startsWith(':') || space < 0)
            continue;
        const int mark = line.mid(1, space - 1).toInt();
        // Marks outside 1..markCount are ignored, and so are non-numbers, because `toInt` returns
        // 0 for them.
        if (mark >= 1 && mark <= markCount)
            ids[size_t(mark)] = line.mid(space + 1);
    }
    for (int mark = 1; mark <= markCount; ++mark) {
        if (ids[size_t(mark)].isEmpty())
            throw std::runtime_error("fast-import did not export every mark");
    }
    return ids;
}

void appendData(std::string& stream, const std::string& bytes)
{
    // fast-import reads exactly the declared byte count, so "hi" becomes "data 2\nhi\n".
    stream += "data " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    // A short write counts as failure. The default WriteOnly mode truncates an existing file.
    if (!file.open(mode) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace pallix::bench
