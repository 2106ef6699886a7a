#include "Process/ProcessRunner.h"

#include "Core/LosslessUtf8.h"
#include "Git/GitNetworkCommand.h"
#include "Process/Interruption.h"
#include "Process/ProcessError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <array>
#include <cerrno>
#include <csignal>
#include <exception>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix {

namespace {

constexpr qsizetype stdoutReadSize = 256 * 1024;

QThreadPool* makePool(int maxThreadCount)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(maxThreadCount);
    pool->setExpiryTimeout(30'000);
    return pool;
}

// Git children run on these threads. Every run blocks one thread until its
// child exits, and any number of runs may be in flight, so the pool is large.
QThreadPool& processPool()
{
    static QThreadPool* pool = makePool(256);
    return *pool;
}

// Background reads (Launch::lowPriority) are drained, and what they print is
// handled, on threads of their own that run at the child's lower priority: a
// thread keeps the priority once lowered, which only privilege could raise again.
QThreadPool& backgroundPool()
{
    static QThreadPool* pool = makePool(64);
    return *pool;
}

// A niceness 10 above what `task` (a process or a thread) has. Priorities
// are only ever lowered, which needs no privilege; a refusal leaves them.
void lowerPriority(id_t task)
{
    ::setpriority(PRIO_PROCESS, task, ::getpriority(PRIO_PROCESS, task) + 10);
}

void lowerThreadPriority()
{
    thread_local bool lowered = false;
    if (!std::exchange(lowered, true))
        lowerPriority(id_t(::syscall(SYS_gettid)));
}

// A child that exits early closes its standard input; writing to it must give
// EPIPE instead of killing us. Children get the default action back at spawn.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

class Pipe {
public:
    Pipe()
    {
        if (::pipe2(m_ends.data(), O_CLOEXEC) != 0)
            throw ProcessLaunchError(QStringLiteral("pipe"), errno);
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return m_ends[0]; }
    int writeEnd() const { return m_ends[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(int which)
    {
        if (m_ends[which] >= 0) {
            ::close(m_ends[which]);
            m_ends[which] = -1;
        }
    }
    std::array<int, 2> m_ends{-1, -1};
};

// Null-terminated C string vectors that stay valid while the object lives.
class CStringVector {
public:
    void append(QByteArray value)
    {
        m_storage.push_back(std::move(value));
    }
    char* const* pointers()
    {
        m_pointers.clear();
        for (auto& value : m_storage)
            m_pointers.push_back(value.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
};

int decodeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

int waitForExit(pid_t pid)
{
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return decodeWaitStatus(waitStatus);
}

// What the child does between vfork() and exec: it shares our memory until
// then, so it only reads what was prepared here and makes async-signal-safe
// calls. posix_spawn() cannot tie a child's life to ours; this does the same
// steps and that one more.
struct ChildSetup {
    const char* executable;
    char* const* argv;
    char* const* envp;
    int stdinFd;
    int stdoutFd;
    int stderrFd;
    const char* directory;  // nullptr: ours
    ProcessRunner::ChildTie tie;
    pid_t parent;
    volatile int error = 0;  // set by a child that could not start
};

[[noreturn]] void failChild(ChildSetup& setup)
{
    setup.error = errno;
    ::_exit(127);
}

[[noreturn]] void becomeChild(ChildSetup& setup)
{
    // Our handlers must not run in the child; an ignored SIGPIPE (ours) must
    // not reach git either.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        const bool handled = ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
                             && current.sa_handler != SIG_IGN;
        if (handled || signal == SIGPIPE)
            ::sigaction(signal, &defaultAction, nullptr);
    }
    if (setup.tie == ProcessRunner::ChildTie::runsToCompletion) {
        ::setsid();
    } else {
        // The thread that started the child waits for it until it exits, so
        // the signal comes only when we die.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != setup.parent)
            ::_exit(127);
    }
    if (setup.stdinFd >= 0 && ::dup2(setup.stdinFd, STDIN_FILENO) < 0)
        failChild(setup);
    if (::dup2(setup.stdoutFd, STDOUT_FILENO) < 0 || ::dup2(setup.stderrFd, STDERR_FILENO) < 0)
        failChild(setup);
    if (setup.directory && ::chdir(setup.directory) != 0)
        failChild(setup);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);
    ::execve(setup.executable, setup.argv, setup.envp);
    failChild(setup);
}

// Signals stay blocked in this thread while the child shares its memory, so
// none of our handlers runs in the child before it has reset them. Not
// inlined: the caller must read what the child wrote, not what it assumes.
[[gnu::noinline]] pid_t forkChild(ChildSetup& setup)
{
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = ::vfork();
    if (pid == 0)
        becomeChild(setup);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pid;
}

pid_t spawnChild(const ProcessRunner::Launch& launch, int stdinFd, int stdoutFd, int stderrFd)
{
    const QByteArray directory = QFile::encodeName(launch.workingDirectory);
    const QByteArray executable = QFile::encodeName(launch.executable);
    CStringVector argv;
    argv.append(executable);
    for (const QString& argument : launch.arguments)
        argv.append(LosslessUtf8::encode(argument));
    CStringVector envp;
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it)
        envp.append(LosslessUtf8::encode(it.key()) + '=' + LosslessUtf8::encode(it.value()));

    ChildSetup setup{executable.constData(), argv.pointers(), envp.pointers(),
                     stdinFd, stdoutFd, stderrFd,
                     directory.isEmpty() ? nullptr : directory.constData(), launch.tie, ::getpid()};
    const pid_t pid = forkChild(setup);
    if (pid < 0)
        throw ProcessLaunchError(launch.executable, errno);
    if (setup.error != 0) {
        waitForExit(pid);
        throw ProcessLaunchError(launch.executable, setup.error);
    }
    return pid;
}

// A git command that stays on this machine: a merge or rebase a pull
// started, and whatever it runs (hooks, "exec" lines).
bool isLocalGitCommand(pid_t pid)
{
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!commandLine.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> words = commandLine.readAll().split('\0');
    if (words.isEmpty() || QFileInfo(QFile::decodeName(words.first())).fileName() != QLatin1String("git"))
        return false;
    QStringList arguments;
    for (qsizetype i = 1; i < words.size(); ++i)
        arguments.append(QString::fromUtf8(words[i]));
    return !GitNetworkCommand::of(arguments);
}

// What a terminated child started: what talks to the network ends with it;
// a local git command it started is let finish (with what it runs in turn),
// as if we had run it ourselves, so that the repository is not left
// half-way. Read from the kernel's lists of each thread's children.
struct Descendants {
    std::vector<pid_t> toEnd;
    std::vector<pid_t> toSpare;
};

Descendants descendantsOf(pid_t pid)
{
    Descendants found;
    std::vector<pid_t> pending{pid};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
        const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& thread : threads) {
            QFile children(tasks.filePath(thread + QStringLiteral("/children")));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& word : children.readAll().split(' ')) {
                bool ok = false;
                const pid_t child = pid_t(word.trimmed().toLong(&ok));
                if (!ok || child <= 0)
                    continue;
                if (isLocalGitCommand(child)) {
                    found.toSpare.push_back(child);
                } else {
                    found.toEnd.push_back(child);
                    pending.push_back(child);
                }
            }
        }
    }
    return found;
}

// Reads what is available into the spare room at the end of `buffer`, at most
// `maximum` bytes; false at end of file or on error. The buffer starts small
// and doubles when full, so short outputs stay small and long ones are
// copied only a logarithmic number of times.
bool readAvailable(int fd, QByteArray& buffer, qsizetype maximum)
{
    constexpr qsizetype initialCapacity = 16 * 1024;
    const qsizetype oldSize = buffer.size();
    if (buffer.capacity() == oldSize)
        buffer.reserve(std::max(initialCapacity, buffer.capacity() * 2));
    const qsizetype room = std::min(buffer.capacity() - oldSize, maximum);
    buffer.resize(oldSize + room);
    ssize_t count;
    do {
        count = ::read(fd, buffer.data() + oldSize, size_t(room));
    } while (count < 0 && errno == EINTR);
    buffer.resize(oldSize + std::max<ssize_t>(count, 0));
    return count > 0;
}

// Drains both output streams and feeds standard input until all are closed.
class ChildPump {
public:
    ChildPump(pid_t pid, Pipe* in, Pipe& out, Pipe& err, const std::optional<QByteArray>& input,
              const ProcessRunner::StderrSink& onStderr, const CancellationToken& cancellation,
              ProcessRunner::ChildTie tie, const ProcessRunner::StdoutSink& onStdout)
        : m_pid(pid), m_in(in), m_out(out), m_err(err), m_input(input), m_onStderr(onStderr),
          m_onStdout(onStdout), m_cancellation(cancellation),
          m_endsWithUs(tie == ProcessRunner::ChildTie::endsWithUs)
    {
    }

    ~ChildPump()
    {
        for (const int watcher : m_exitWatchers)
            ::close(watcher);
    }
    ChildPump(const ChildPump&) = delete;
    ChildPump& operator=(const ChildPump&) = delete;

    ProcessRunner::Output finish()
    {
        if (m_cancellation.isCancelled() || (m_endsWithUs && Interruption::isRequested()))
            terminateChild();
        pumpUntilClosed();
        ProcessRunner::Output output;
        output.stdoutData = std::move(m_stdout);
        output.stderrData = std::move(m_stderr);
        output.status = waitForExit(m_pid);
        return output;
    }

private:
    enum Slot { OutSlot, ErrSlot, InSlot, CancelSlot, InterruptSlot, ExitSlot, SlotCount };

    void pumpUntilClosed()
    {
        std::array<pollfd, SlotCount> fds{};
        fds[OutSlot] = {m_out.readEnd(), POLLIN, 0};
        fds[ErrSlot] = {m_err.readEnd(), POLLIN, 0};
        fds[InSlot] = {m_in ? m_in->writeEnd() : -1, POLLOUT, 0};
        fds[CancelSlot] = {m_terminated ? -1 : m_cancellation.waitDescriptor(), POLLIN, 0};
        const bool interruptible = m_endsWithUs && !m_terminated;
        fds[InterruptSlot] = {interruptible ? Interruption::token().waitDescriptor() : -1, POLLIN, 0};
        fds[ExitSlot] = {currentExitWatcher(), POLLIN, 0};
        if (m_in && m_input->isEmpty())
            closeInput(fds);

        while (fds[OutSlot].fd >= 0 || fds[ErrSlot].fd >= 0 || fds[InSlot].fd >= 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[OutSlot].revents)
                drainStdout(fds);
            if (fds[ErrSlot].revents)
                drainStderr(fds);
            if (fds[InSlot].revents)
                feedInput(fds);
            // Both descriptors stay readable once signalled: stop listening.
            if (fds[CancelSlot].revents || fds[InterruptSlot].revents) {
                terminateChild();
                fds[CancelSlot].fd = -1;
                fds[InterruptSlot].fd = -1;
                fds[ExitSlot].fd = currentExitWatcher();
            }
            if (fds[ExitSlot].revents) {
                ++m_exited;
                fds[ExitSlot].fd = currentExitWatcher();
                if (fds[ExitSlot].fd < 0)
                    stopAfterExit(fds);
            }
        }
    }

    // The terminated child is gone, but something it started may still hold
    // the pipes open, and end of file would then never come: keep what the
    // child left in the pipes and stop listening.
    void stopAfterExit(std::array<pollfd, SlotCount>& fds)
    {
        fds[ExitSlot].fd = -1;
        for (const Slot slot : {OutSlot, ErrSlot}) {
            if (fds[slot].fd >= 0)
                ::fcntl(fds[slot].fd, F_SETFL, ::fcntl(fds[slot].fd, F_GETFL) | O_NONBLOCK);
        }
        while (fds[OutSlot].fd >= 0)
            drainStdout(fds);
        while (fds[ErrSlot].fd >= 0)
            drainStderr(fds);
        if (fds[InSlot].fd >= 0)
            closeInput(fds);
    }

    // With a sink, each piece is handed on and the buffer reused, so a
    // listing of any length costs one read buffer here.
    void drainStdout(std::array<pollfd, SlotCount>& fds)
    {
        const bool open = readAvailable(m_out.readEnd(), m_stdout, stdoutReadSize);
        if (m_onStdout && !m_stdout.isEmpty()) {
            m_onStdout(QByteArrayView(m_stdout));
            m_stdout.resize(0);
        }
        if (!open) {
            m_out.closeRead();
            fds[OutSlot].fd = -1;
        }
    }

    void drainStderr(std::array<pollfd, SlotCount>& fds)
    {
        const qsizetype before = m_stderr.size();
        const qsizetype limit = m_onStderr ? ProcessRunner::stderrChunkSize : stdoutReadSize;
        const bool open = readAvailable(m_err.readEnd(), m_stderr, limit);
        if (m_onStderr && m_stderr.size() > before)
            m_onStderr(QByteArrayView(m_stderr).sliced(before));
        if (!open) {
            m_err.closeRead();
            fds[ErrSlot].fd = -1;
        }
    }

    void feedInput(std::array<pollfd, SlotCount>& fds)
    {
        const qsizetype remaining = m_input->size() - m_written;
        const ssize_t count = ::write(m_in->writeEnd(), m_input->constData() + m_written, size_t(remaining));
        if (count > 0)
            m_written += count;
        const bool failed = count < 0 && errno != EAGAIN && errno != EINTR;
        if (failed || m_written == m_input->size())
            closeInput(fds);
    }

    void closeInput(std::array<pollfd, SlotCount>& fds)
    {
        m_in->closeWrite();
        fds[InSlot].fd = -1;
    }

    // The child is not reaped before the pump ends, so its pid cannot have
    // been reused by another process yet. A pidfd tells when it has exited;
    // without one (an old kernel) the pump waits for end of file as before.
    // What the child started is found before it dies, while it is still its
    // child: what talks to the network ends too, a local git command runs to
    // its end, and the pump waits for that (reading what it prints) before it
    // stops listening.
    void terminateChild()
    {
        if (m_terminated)
            return;
        m_terminated = true;
        const int childExit = int(::syscall(SYS_pidfd_open, m_pid, 0));
        const Descendants descendants = descendantsOf(m_pid);
        ::kill(m_pid, SIGTERM);
        for (const pid_t descendant : descendants.toEnd)
            ::kill(descendant, SIGTERM);
        if (childExit < 0)
            return;
        m_exitWatchers.push_back(childExit);
        for (const pid_t spared : descendants.toSpare) {
            const int watcher = int(::syscall(SYS_pidfd_open, spared, 0));
            if (watcher >= 0)
                m_exitWatchers.push_back(watcher);
        }
    }

    // The pidfd of the next process to wait for; -1 when none is left.
    int currentExitWatcher() const
    {
        return m_exited < m_exitWatchers.size() ? m_exitWatchers[m_exited] : -1;
    }

    pid_t m_pid;
    Pipe* m_in;
    Pipe& m_out;
    Pipe& m_err;
    const std::optional<QByteArray>& m_input;
    const ProcessRunner::StderrSink& m_onStderr;
    const ProcessRunner::StdoutSink& m_onStdout;
    const CancellationToken& m_cancellation;
    const bool m_endsWithUs;
    QByteArray m_stdout;
    QByteArray m_stderr;
    qsizetype m_written = 0;
    bool m_terminated = false;
    std::vector<int> m_exitWatchers;  // the child's pidfd, then those of what it is let finish
    size_t m_exited = 0;
};

// An anonymous file in memory. A child that runs to completion writes its
// output there and reads its input from there: a pipe whose reader is gone
// (we were killed) would stop it half-way with SIGPIPE, and one whose writer
// is gone would cut its input short.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : m_descriptor(::memfd_create(name, MFD_CLOEXEC))
    {
        if (m_descriptor < 0)
            throw ProcessLaunchError(QStringLiteral("memfd_create"), errno);
    }
    ~MemoryFile() { ::close(m_descriptor); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int descriptor() const { return m_descriptor; }

    // Leaves the offset the child starts reading from at 0.
    void write(const QByteArray& data)
    {
        qsizetype written = 0;
        while (written < data.size()) {
            const ssize_t count =
                ::pwrite(m_descriptor, data.constData() + written, size_t(data.size() - written), off_t(written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                throw ProcessLaunchError(QStringLiteral("memfd write"), errno);
            written += count;
        }
    }

    QByteArray readAll() const
    {
        struct stat status {};
        if (::fstat(m_descriptor, &status) != 0)
            return {};
        QByteArray data(qsizetype(status.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t count = ::pread(m_descriptor, data.data() + done, size_t(data.size() - done), off_t(done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += count;
        }
        data.truncate(done);
        return data;
    }

private:
    int m_descriptor;
};

ProcessRunner::Output runToCompletion(const ProcessRunner::Launch& launch, const std::optional<QByteArray>& input)
{
    std::optional<MemoryFile> in;
    if (input) {
        in.emplace("pallix-input");
        in->write(*input);
    }
    const MemoryFile out("pallix-output");
    const MemoryFile err("pallix-errors");
    const pid_t pid = spawnChild(launch, in ? in->descriptor() : -1, out.descriptor(), err.descriptor());
    ProcessRunner::Output output;
    output.status = waitForExit(pid);
    output.stdoutData = out.readAll();
    output.stderrData = err.readAll();
    return output;
}

template <typename Body>
QCoro::Task<ProcessRunner::Output> runOnPool(Body body, QThreadPool& pool = processPool())
{
    struct Completion {
        ProcessRunner::Output output;
        std::exception_ptr error;
    };
    QFuture<Completion> future = QtConcurrent::run(&pool, [body = std::move(body)]() {
        Completion completion;
        try {
            completion.output = body();
        } catch (...) {
            completion.error = std::current_exception();
        }
        return completion;
    });
    Completion completion = co_await future;
    if (completion.error)
        std::rethrow_exception(completion.error);
    co_return std::move(completion.output);
}

}  // namespace

ProcessRunner::Output ProcessRunner::runBlocking(const Launch& launch, const std::optional<QByteArray>& input,
                                                 const StderrSink& onStderr,
                                                 const CancellationToken& cancellation,
                                                 const StdoutSink& onStdout)
{
    if (launch.tie == ChildTie::runsToCompletion && !launch.onlyReads && !onStderr && !onStdout
        && !cancellation.canBeCancelled())
        return runToCompletion(launch, input);
    ignoreBrokenPipes();
    Pipe out;
    // A reading command may print megabytes: a larger pipe takes them in
    // fewer rounds between git and us. Where the system refuses, the default stays.
    if (launch.onlyReads)
        ::fcntl(out.readEnd(), F_SETPIPE_SZ, 1024 * 1024);
    Pipe err;
    std::optional<Pipe> in;
    if (input)
        in.emplace();

    const pid_t pid = spawnChild(launch, in ? in->readEnd() : -1, out.writeEnd(), err.writeEnd());
    out.closeWrite();
    err.closeWrite();
    if (in) {
        in->closeRead();
        ::fcntl(in->writeEnd(), F_SETFL, ::fcntl(in->writeEnd(), F_GETFL) | O_NONBLOCK);
    }
    // A background read's first piece comes at full speed (it is likely
    // waited for); what follows is read ahead and gives way.
    StdoutSink sink = onStdout;
    if (launch.lowPriority && onStdout) {
        sink = [pid, &onStdout, lowered = false](QByteArrayView chunk) mutable {
            onStdout(chunk);
            if (!std::exchange(lowered, true)) {
                lowerPriority(id_t(pid));
                lowerThreadPriority();
            }
        };
    }
    ChildPump pump(pid, in ? &*in : nullptr, out, err, input, onStderr, cancellation, launch.tie, sink);
    return pump.finish();
}

QCoro::Task<ProcessRunner::Output> ProcessRunner::run(Launch launch, std::optional<QByteArray> input)
{
    return runOnPool([launch = std::move(launch), input = std::move(input)] {
        return runBlocking(launch, input);
    });
}

QCoro::Task<ProcessRunner::Output> ProcessRunner::runStreaming(Launch launch, StderrSink onStderr,
                                                               CancellationToken cancellation)
{
    return runOnPool([launch = std::move(launch), onStderr = std::move(onStderr),
                      cancellation = std::move(cancellation)] {
        return runBlocking(launch, std::nullopt, onStderr, cancellation);
    });
}

QCoro::Task<ProcessRunner::Output> ProcessRunner::runReading(Launch launch, StdoutSink onStdout,
                                                             CancellationToken cancellation)
{
    QThreadPool& pool = launch.lowPriority ? backgroundPool() : processPool();
    return runOnPool(
        [launch = std::move(launch), onStdout = std::move(onStdout), cancellation = std::move(cancellation)] {
            return runBlocking(launch, std::nullopt, {}, cancellation, onStdout);
        },
        pool);
}

}  // namespace pallix
