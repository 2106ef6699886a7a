#pragma once

#include "Git/GitArgs.h"
#include "Git/GitShellError.h"
#include "Process/GitRunner.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace pallix {

// The front door to git for one directory: logs and times every run and turns
// a failed exit into a GitShellError. Immutable; cheap to copy. Each running
// call keeps its own copy of what it needs, so a shell may go away while its
// calls are still running.
class GitShell {
public:
    GitShell(QString workingDirectory, std::shared_ptr<GitRunner> runner, Environment extraEnvironment = {});

    const QString& workingDirectory() const { return m_workingDirectory; }
    const std::shared_ptr<GitRunner>& runner() const { return m_runner; }
    const Environment& extraEnvironment() const { return m_extraEnvironment; }

    // Returns the result whatever the exit status; callers read exitCode.
    QCoro::Task<ShellResult> run(QStringList arguments, Environment environment = {},
                                 std::optional<QByteArray> input = std::nullopt) const;
    // Fails with GitShellError when git exits non-zero.
    QCoro::Task<ShellResult> runChecked(QStringList arguments, Environment environment = {}) const;
    QCoro::Task<ShellResult> runChecked(QStringList arguments, Environment environment, QByteArray input) const;
    // Checked; standard error reaches `onStderr` while git runs (on the draining
    // thread). Cancelling the token terminates git.
    QCoro::Task<ShellResult> runStreaming(QStringList arguments, Environment environment,
                                          GitRunner::StderrHandler onStderr,
                                          CancellationToken cancellation = {}) const;
    // Checked; standard output reaches `onStdout` as git writes it (on the
    // draining thread) and is not kept. Cancelling the token terminates git.
    QCoro::Task<ShellResult> runReading(QStringList arguments, GitRunner::StdoutHandler onStdout,
                                        CancellationToken cancellation) const;
    QCoro::Task<ShellResult> runReading(QStringList arguments, Environment environment,
                                        GitRunner::StdoutHandler onStdout, CancellationToken cancellation = {}) const;
    // The same for a listing read ahead of what is shown: git runs at a lower
    // priority (GitInvocation::background).
    QCoro::Task<ShellResult> runReadingInBackground(QStringList arguments, GitRunner::StdoutHandler onStdout,
                                                    CancellationToken cancellation) const;

    // The same for a built vector: its environment (literal pathspecs) joins
    // the run's, `environment` winning.
    QCoro::Task<ShellResult> run(const GitArgs& arguments, Environment environment = {},
                                 std::optional<QByteArray> input = std::nullopt) const;
    QCoro::Task<ShellResult> runChecked(const GitArgs& arguments, Environment environment = {}) const;
    QCoro::Task<ShellResult> runChecked(const GitArgs& arguments, Environment environment, QByteArray input) const;

    GitShell withWorkingDirectory(const QString& workingDirectory) const;

    // The failure a checked call reports for a non-zero exit.
    static GitShellError failureFor(const QString& command, const ShellResult& result);

private:
    GitInvocation invocationFor(QStringList arguments, Environment environment,
                                std::optional<QByteArray> input) const;

    QString m_workingDirectory;
    std::shared_ptr<GitRunner> m_runner;
    Environment m_extraEnvironment;
};

}  // namespace pallix
