#pragma once

#include "Process/CancellationToken.h"
#include "Process/Environment.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pallix {

// Runs one fully described child process and collects what it prints.
// No shell is involved: the executable gets the argument vector and the
// environment exactly as given. Both output streams are drained at the same
// time by one poll loop, so no amount of output can deadlock the child.
class ProcessRunner {
public:
    // What becomes of a child when we are interrupted or go away.
    enum class ChildTie {
        // Ends with us: SIGTERM when the thread that started it ends (we were
        // killed) and when we are interrupted (Interruption). It shares our
        // terminal and process group. For every child that may hold a secret
        // or talk to the network.
        endsWithUs,
        // Runs to its end on its own, in a session of its own: neither ^C at
        // our terminal nor our death cuts a change to a repository half-way.
        // It has no terminal to prompt on, and (unless its standard error is
        // streamed) it reads its input from and writes its output to files in
        // memory, not pipes, so that losing us costs it no SIGPIPE and no
        // input.
        runsToCompletion,
    };

    struct Launch {
        QString executable;       // absolute path
        QStringList arguments;    // without the executable itself
        QString workingDirectory; // empty: inherit ours
        Environment environment;  // the child's complete environment
        ChildTie tie = ChildTie::endsWithUs;
        // The child changes nothing: cut short, it leaves nothing half-done,
        // so even one that runs to completion writes its output to a pipe,
        // read while it runs, rather than to a file in memory read after it.
        bool onlyReads = false;
        // Read ahead of what is shown (with runReading()): once its first
        // output is handed on, the child and the thread that reads it run at
        // a lower priority (a niceness 10 above ours).
        bool lowPriority = false;
    };

    struct Output {
        QByteArray stdoutData;
        QByteArray stderrData;
        int status = 0;  // exit status; 128 + signal number when killed by a signal

        bool operator==(const Output&) const = default;
    };

    // Receives standard error piece by piece (at most 4096 bytes each) on the
    // thread that drains the child.
    using StderrSink = std::function<void(QByteArrayView chunk)>;

    static constexpr qsizetype stderrChunkSize = 4096;

    // Receives standard output piece by piece, as it arrives, on the thread
    // that drains the child; what it was given is not kept in the Output.
    using StdoutSink = std::function<void(QByteArrayView chunk)>;

    // Runs to completion on a worker thread; the awaiting coroutine resumes on
    // its own thread. Without input the child inherits our standard input.
    static QCoro::Task<Output> run(Launch launch, std::optional<QByteArray> input = std::nullopt);

    // As run(), delivering standard error while the child runs. Cancelling the
    // token sends the child SIGTERM; the call then completes with its status.
    static QCoro::Task<Output> runStreaming(Launch launch, StderrSink onStderr,
                                            CancellationToken cancellation = {});

    // As run(), handing standard output to `onStdout` while the child runs
    // instead of collecting it: a long listing is read as it is written.
    // Cancelling the token sends the child SIGTERM.
    static QCoro::Task<Output> runReading(Launch launch, StdoutSink onStdout, CancellationToken cancellation = {});

    // The blocking body shared by all; throws ProcessLaunchError.
    static Output runBlocking(const Launch& launch, const std::optional<QByteArray>& input,
                              const StderrSink& onStderr = {},
                              const CancellationToken& cancellation = {},
                              const StdoutSink& onStdout = {});
};

}  // namespace pallix
