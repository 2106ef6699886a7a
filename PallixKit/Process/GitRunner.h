#pragma once

#include "Process/CancellationToken.h"
#include "Process/FileItemKind.h"
#include "Process/GitInvocation.h"
#include "Process/ShellResult.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

// Everything the command layer does on the machine where git runs: running git
// and the few file operations done next to it. Tests replace it with a
// recording fake.
class GitRunner {
public:
    using StderrHandler = std::function<void(const QString& chunk)>;
    // Receives standard output as it arrives, from any thread.
    using StdoutHandler = std::function<void(QByteArrayView chunk)>;

    virtual ~GitRunner() = default;

    virtual QCoro::Task<ShellResult> run(GitInvocation invocation) = 0;
    // Delivers standard error while git runs, on the draining thread.
    // Cancelling the token terminates the child.
    virtual QCoro::Task<ShellResult> runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                                  CancellationToken cancellation) = 0;
    // Hands standard output to `onStdout` while git runs; the result's
    // stdoutData stays empty. Cancelling the token terminates the child.
    // This one delivers the whole output in one piece once git is done, for
    // runners that cannot do better.
    virtual QCoro::Task<ShellResult> runReading(GitInvocation invocation, StdoutHandler onStdout,
                                                CancellationToken cancellation);
    virtual QString temporaryDirectory() const = 0;
    virtual QCoro::Task<std::optional<FileItemKind>> itemKind(QString path) = 0;
    virtual QCoro::Task<QByteArray> contents(QString path) = 0;
    virtual QCoro::Task<void> write(QByteArray data, QString path, bool executable) = 0;
    virtual QCoro::Task<void> removeItem(QString path) = 0;
    virtual QCoro::Task<void> createDirectory(QString path) = 0;
    virtual QCoro::Task<void> moveItem(QString from, QString to) = 0;
    virtual QCoro::Task<QStringList> contentsOfDirectory(QString path) = 0;
    virtual QCoro::Task<void> trashItem(QString path) = 0;
    virtual std::shared_ptr<GitRunner> withGitPath(const QString& gitPath) const = 0;

    // A new folder for one operation's scratch files (a todo list, commit
    // messages), directly inside temporaryDirectory(). On this machine only
    // its owner may enter it (0700).
    virtual QCoro::Task<QString> createScratchFolder();
    // Writes a new file only its owner may read (0600): a commit message.
    virtual QCoro::Task<void> writePrivate(QByteArray data, QString path);

    // Derived operations, the same for every runner.
    QCoro::Task<bool> fileExists(QString path);
    // No value when the read fails or the bytes are not UTF-8.
    QCoro::Task<std::optional<QString>> contentsAsString(QString path);
    QCoro::Task<void> writeString(QString text, QString path, bool executable = false);
};

}  // namespace pallix
