#include "Process/ProcessRunner.h"

#include "Core/LosslessUtf8.h"
#include "Process/ProcessError.h"

#include <QFile>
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
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pallix {

namespace {

constexpr qsizetype stdoutReadSize = 256 * 1024;

// Git children run on these threads. Every run blocks one thread until its
// child exits, and any number of runs may be in flight, so the pool is large.
QThreadPool& processPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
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

pid_t spawnChild(const ProcessRunner::Launch& launch, int stdinFd, int stdoutFd, int stderrFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    const QByteArray directory = QFile::encodeName(launch.workingDirectory);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const QByteArray executable = QFile::encodeName(launch.executable);
    CStringVector argv;
    argv.append(executable);
    for (const QString& argument : launch.arguments)
        argv.append(LosslessUtf8::encode(argument));
    CStringVector envp;
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it)
        envp.append(LosslessUtf8::encode(it.key()) + '=' + LosslessUtf8::encode(it.value()));

    pid_t pid = -1;
    const int failure = ::posix_spawn(&pid, executable.constData(), &actions, &attributes,
                                      argv.pointers(), envp.pointers());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
        throw ProcessLaunchError(launch.executable, failure);
    return pid;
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
              const ProcessRunner::StderrSink& onStderr, const CancellationToken& cancellation)
        : m_pid(pid), m_in(in), m_out(out), m_err(err), m_input(input), m_onStderr(onStderr),
          m_cancellation(cancellation)
    {
    }

    ~ChildPump()
    {
        if (m_exitDescriptor >= 0)
            ::close(m_exitDescriptor);
    }
    ChildPump(const ChildPump&) = delete;
    ChildPump& operator=(const ChildPump&) = delete;

    ProcessRunner::Output finish()
    {
        if (m_cancellation.isCancelled())
            terminateChild();
        pumpUntilClosed();
        ProcessRunner::Output output;
        output.stdoutData = std::move(m_stdout);
        output.stderrData = std::move(m_stderr);
        output.status = waitForExit(m_pid);
        return output;
    }

private:
    enum Slot { OutSlot, ErrSlot, InSlot, CancelSlot, ExitSlot, SlotCount };

    void pumpUntilClosed()
    {
        std::array<pollfd, SlotCount> fds{};
        fds[OutSlot] = {m_out.readEnd(), POLLIN, 0};
        fds[ErrSlot] = {m_err.readEnd(), POLLIN, 0};
        fds[InSlot] = {m_in ? m_in->writeEnd() : -1, POLLOUT, 0};
        fds[CancelSlot] = {m_terminated ? -1 : m_cancellation.waitDescriptor(), POLLIN, 0};
        fds[ExitSlot] = {m_exitDescriptor, POLLIN, 0};
        if (m_in && m_input->isEmpty())
            closeInput(fds);

        while (fds[OutSlot].fd >= 0 || fds[ErrSlot].fd >= 0 || fds[InSlot].fd >= 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[OutSlot].revents && !readAvailable(m_out.readEnd(), m_stdout, stdoutReadSize)) {
                m_out.closeRead();
                fds[OutSlot].fd = -1;
            }
            if (fds[ErrSlot].revents)
                drainStderr(fds);
            if (fds[InSlot].revents)
                feedInput(fds);
            if (fds[CancelSlot].revents) {
                terminateChild();
                fds[CancelSlot].fd = -1;
                fds[ExitSlot].fd = m_exitDescriptor;
            }
            if (fds[ExitSlot].revents)
                stopAfterExit(fds);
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
        while (fds[OutSlot].fd >= 0) {
            if (!readAvailable(m_out.readEnd(), m_stdout, stdoutReadSize)) {
                m_out.closeRead();
                fds[OutSlot].fd = -1;
            }
        }
        while (fds[ErrSlot].fd >= 0)
            drainStderr(fds);
        if (fds[InSlot].fd >= 0)
            closeInput(fds);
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
    void terminateChild()
    {
        if (!m_terminated) {
            m_exitDescriptor = int(::syscall(SYS_pidfd_open, m_pid, 0));
            ::kill(m_pid, SIGTERM);
            m_terminated = true;
        }
    }

    pid_t m_pid;
    Pipe* m_in;
    Pipe& m_out;
    Pipe& m_err;
    const std::optional<QByteArray>& m_input;
    const ProcessRunner::StderrSink& m_onStderr;
    const CancellationToken& m_cancellation;
    QByteArray m_stdout;
    QByteArray m_stderr;
    qsizetype m_written = 0;
    bool m_terminated = false;
    int m_exitDescriptor = -1;
};

template <typename Body>
QCoro::Task<ProcessRunner::Output> runOnPool(Body body)
{
    struct Completion {
        ProcessRunner::Output output;
        std::exception_ptr error;
    };
    QFuture<Completion> future = QtConcurrent::run(&processPool(), [body = std::move(body)]() {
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
                                                 const CancellationToken& cancellation)
{
    ignoreBrokenPipes();
    Pipe out;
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
    ChildPump pump(pid, in ? &*in : nullptr, out, err, input, onStderr, cancellation);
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

}  // namespace pallix
