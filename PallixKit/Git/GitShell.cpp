/*
 * Runs git in one working directory through a shared GitRunner. Each public method builds a
 * GitInvocation from its arguments, the shell's directory and extra environment, and the call's
 * own environment and input. It hands that to the internal execute coroutine along with a checking
 * mode and the stream, if any, that reaches the caller. execute picks the runner call and logs
 * with URLs redacted. For checked modes it throws failureFor's GitShellError on a non-zero exit,
 * while unchecked runs only log standard error. The GitArgs overloads merge the vector's
 * environment with the caller's before delegating.
 */
#include "Git/GitShell.h"

#include "Core/Logging.h"
#include "Git/GitShellError.h"
#include "Git/RedactedURL.h"

#include <QElapsedTimer>

namespace pallix {

namespace {

// checkedWithInput differs from checked only in the failure log line, which notes that input was
// given.
enum class Checking { unchecked, checked, checkedWithInput };

// Which stream reaches the caller while git runs; the others are collected.
struct Streams {
    GitRunner::StderrHandler onStderr;
    GitRunner::StdoutHandler onStdout;
    // Only runStreaming sets this. When onStdout is set, it takes precedence in execute.
    bool streamsStderr = false;
};

QString firstArgument(const QStringList& arguments)
{
    // An empty vector gives an empty command name instead of calling first() on an empty list.
    return arguments.isEmpty() ? QString() : arguments.first();
}

void logFinished(const QString& display, const QElapsedTimer& timer, int exitCode)
{
    // Nanoseconds become seconds with three decimals: 1234567890 ns is logged as "1.235".
    const QString seconds = QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3);
    qCDebug(lcGitShell, "Finished: git %s [%ss, exit %d]", qUtf8Printable(display), qUtf8Printable(seconds),
            exitCode);
}

void logFailure(const QStringList& arguments, const ShellResult& result, Checking checking)
{
    // Standard error may quote a remote URL, so it is redacted before being logged, whatever the
    // checking mode.
    const QByteArray trimmed = redactedURL(result.stderrText.trimmed()).toUtf8();
    if (!trimmed.isEmpty())
        qCCritical(lcGitShell, "stderr: %s", trimmed.constData());
    // Unchecked callers read exitCode themselves, so only standard error is logged for them.
    if (checking == Checking::unchecked)
        return;
    const QByteArray command = firstArgument(arguments).toUtf8();
    if (checking == Checking::checkedWithInput)
        qCCritical(lcGitShell, "git %s (with input) exited %d: %s", command.constData(), result.exitCode,
                   trimmed.constData());
    else
        qCCritical(lcGitShell, "git %s exited %d: %s", command.constData(), result.exitCode, trimmed.constData());
}

// One logged, timed run. Takes everything by value: the coroutine outlives the
// call that started it.
QCoro::Task<ShellResult> execute(std::shared_ptr<GitRunner> runner, GitInvocation invocation, Checking checking,
                                 Streams streams, CancellationToken cancellation)
{
    // The redacted display string is built only when debug logging is on, sparing the redaction
    // and join otherwise.
    const bool debugLogging = lcGitShell().isDebugEnabled();
    const QString display = debugLogging ? redactedURLs(invocation.arguments).join(QLatin1Char(' ')) : QString();
    if (debugLogging)
        qCDebug(lcGitShell, "Running: git %s", qUtf8Printable(display));
    QElapsedTimer timer;
    timer.start();

    // The arguments are copied before the invocation is moved into the runner, because the failure
    // log and failureFor still need the command name afterwards.
    const QStringList arguments = invocation.arguments;
    // Kept as two statements: g++ 12 miscompiles co_await inside ?:.
    ShellResult result;
    // onStdout selects runReading; otherwise streamsStderr selects runStreaming; otherwise plain
    // run is used. Only the first two receive the cancellation token.
    if (streams.onStdout)
        result = co_await runner->runReading(std::move(invocation), std::move(streams.onStdout),
                                             std::move(cancellation));
    else if (streams.streamsStderr)
        result = co_await runner->runStreaming(std::move(invocation), std::move(streams.onStderr),
                                               std::move(cancellation));
    else
        result = co_await runner->run(std::move(invocation));

    if (debugLogging)
        logFinished(display, timer, result.exitCode);
    if (result.exitCode != 0) {
        logFailure(arguments, result, checking);
        // The throw happens inside the coroutine, so the awaiting caller receives it, after
        // standard error has been logged.
        if (checking != Checking::unchecked)
            throw GitShell::failureFor(firstArgument(arguments), result);
    }
    co_return result;
}

}  // namespace

GitShell::GitShell(QString workingDirectory, std::shared_ptr<GitRunner> runner, Environment extraEnvironment)
    : m_workingDirectory(std::move(workingDirectory)), m_runner(std::move(runner)),
      m_extraEnvironment(std::move(extraEnvironment))
{
}

GitInvocation GitShell::invocationFor(QStringList arguments, Environment environment,
                                      std::optional<QByteArray> input) const
{
    // The shell's extra environment and the call's own environment travel as separate fields of
    // the invocation.
    return GitInvocation{std::move(arguments), m_workingDirectory, m_extraEnvironment, std::move(environment),
                         std::move(input)};
}

QCoro::Task<ShellResult> GitShell::run(QStringList arguments, Environment environment,
                                       std::optional<QByteArray> input) const
{
    // Default Streams and a default token mean nothing is streamed and no cancellation is wired to
    // this run.
    return execute(m_runner, invocationFor(std::move(arguments), std::move(environment), std::move(input)),
                   Checking::unchecked, {}, {});
}

QCoro::Task<ShellResult> GitShell::runChecked(QStringList arguments, Environment environment) const
{
    return execute(m_runner, invocationFor(std::move(arguments), std::move(environment), std::nullopt),
                   Checking::checked, {}, {});
}

QCoro::Task<ShellResult> GitShell::runChecked(QStringList arguments, Environment environment, QByteArray input) const
{
    return execute(m_runner, invocationFor(std::move(arguments), std::move(environment), std::move(input)),
                   Checking::checkedWithInput, {}, {});
}

QCoro::Task<ShellResult> GitShell::runStreaming(QStringList arguments, Environment environment,
                                                GitRunner::StderrHandler onStderr,
                                                CancellationToken cancellation) const
{
    return execute(m_runner, invocationFor(std::move(arguments), std::move(environment), std::nullopt),
                   Checking::checked, Streams{std::move(onStderr), {}, true}, std::move(cancellation));
}

QCoro::Task<ShellResult> GitShell::runReading(QStringList arguments, GitRunner::StdoutHandler onStdout,
                                              CancellationToken cancellation) const
{
    // This delegates with an empty environment, so only the shell's extra environment applies.
    return runReading(std::move(arguments), {}, std::move(onStdout), std::move(cancellation));
}

QCoro::Task<ShellResult> GitShell::runReadingInBackground(QStringList arguments, GitRunner::StdoutHandler onStdout,
                                                          CancellationToken cancellation) const
{
    GitInvocation invocation = invocationFor(std::move(arguments), {}, std::nullopt);
    // background asks the runner for the lower priority described in the header; the run stays
    // checked.
    invocation.background = true;
    return execute(m_runner, std::move(invocation), Checking::checked, Streams{{}, std::move(onStdout), false},
                   std::move(cancellation));
}

QCoro::Task<ShellResult> GitShell::runReading(QStringList arguments, Environment environment,
                                              GitRunner::StdoutHandler onStdout, CancellationToken cancellation) const
{
    return execute(m_runner, invocationFor(std::move(arguments), std::move(environment), std::nullopt),
                   Checking::checked, Streams{{}, std::move(onStdout), false}, std::move(cancellation));
}

namespace {
// The vector's environment comes first and the caller's is laid over it, so the caller's values
// win on a clash.
Environment joined(const GitArgs& arguments, const Environment& environment)
{
    Environment all = arguments.environment();
    layEnvironment(all, environment);
    return all;
}
}  // namespace

QCoro::Task<ShellResult> GitShell::run(const GitArgs& arguments, Environment environment,
                                       std::optional<QByteArray> input) const
{
    return run(arguments.arguments(), joined(arguments, environment), std::move(input));
}

QCoro::Task<ShellResult> GitShell::runChecked(const GitArgs& arguments, Environment environment) const
{
    return runChecked(arguments.arguments(), joined(arguments, environment));
}

QCoro::Task<ShellResult> GitShell::runChecked(const GitArgs& arguments, Environment environment,
                                              QByteArray input) const
{
    return runChecked(arguments.arguments(), joined(arguments, environment), std::move(input));
}

GitShell GitShell::withWorkingDirectory(const QString& workingDirectory) const
{
    // The runner pointer and extra environment are shared with this shell; only the directory
    // changes.
    return GitShell(workingDirectory, m_runner, m_extraEnvironment);
}

GitShellError GitShell::failureFor(const QString& command, const ShellResult& result)
{
    // Any of these texts in standard error reports lfsNotInstalled, whatever the command, instead
    // of a plain non-zero exit.
    static const QStringList lfsMissingSigns = {
        QStringLiteral("git-lfs: command not found"),
        QStringLiteral("'lfs' is not a git command"),
        QStringLiteral("'git-lfs' was not found on your path"),
    };
    for (const QString& sign : lfsMissingSigns) {
        if (result.stderrText.contains(sign))
            return GitShellError::lfsNotInstalled();
    }
    // Otherwise the failure carries the command name, the exit code and git's full standard error.
    return GitShellError::nonZeroExit(command, result.exitCode, result.stderrText);
}

}  // namespace pallix
