#pragma once

#include "Process/GitRunner.h"
#include "Process/ProcessRunner.h"

#include <functional>
#include <optional>

namespace pallix {

// Runs git on this machine as a child process.
class LocalGitRunner : public GitRunner {
public:
    // Returns variables to lay over the environment built so far; called for
    // every invocation, from any thread. It sees the whole invocation: what a
    // child gets may depend on the command (credentials go only to commands
    // that talk to a remote).
    using EnvironmentProvider =
        std::function<Environment(const GitInvocation& invocation, const Environment& environment)>;
    using FileExistsCheck = std::function<bool(const QString& path)>;

    explicit LocalGitRunner(std::optional<QString> gitPath = std::nullopt,
                            EnvironmentProvider environmentProvider = {});

    const QString& gitPath() const { return m_gitPath; }

    // The first of the usual install locations that holds a file, else /usr/bin/git.
    static QString locateGit(const FileExistsCheck& fileExists);
    // PATH with empty pieces dropped and the usual tool folders appended when missing.
    static QString rebuildPath(const std::optional<QString>& path);
    // The child's complete environment, built in layers, later layers winning;
    // the output pins (see OutputPins) go on top of them all.
    static Environment childEnvironment(const Environment& processEnvironment, const GitInvocation& invocation,
                                        const EnvironmentProvider& provider);
    static Environment currentProcessEnvironment();

    // Whether git may be cut short with us (see ProcessRunner::ChildTie).
    static ProcessRunner::ChildTie tieFor(const GitInvocation& invocation);
    ProcessRunner::Launch launchFor(const GitInvocation& invocation) const;

    QCoro::Task<ShellResult> run(GitInvocation invocation) override;
    QCoro::Task<ShellResult> runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                          CancellationToken cancellation) override;
    QCoro::Task<ShellResult> runReading(GitInvocation invocation, StdoutHandler onStdout,
                                        CancellationToken cancellation) override;
    QString temporaryDirectory() const override;
    QCoro::Task<std::optional<FileItemKind>> itemKind(QString path) override;
    QCoro::Task<QByteArray> contents(QString path) override;
    QCoro::Task<void> write(QByteArray data, QString path, bool executable) override;
    QCoro::Task<void> removeItem(QString path) override;
    QCoro::Task<void> createDirectory(QString path) override;
    QCoro::Task<void> moveItem(QString from, QString to) override;
    QCoro::Task<QStringList> contentsOfDirectory(QString path) override;
    QCoro::Task<void> trashItem(QString path) override;
    std::shared_ptr<GitRunner> withGitPath(const QString& gitPath) const override;
    QCoro::Task<QString> createScratchFolder() override;
    QCoro::Task<void> writePrivate(QByteArray data, QString path) override;

private:
    QString m_gitPath;
    EnvironmentProvider m_environmentProvider;
};

}  // namespace pallix
