/*
 * Default bodies for GitRunner's non-pure members, built only on its pure virtual calls, so every
 * runner, a test fake included, gets them; runners may override the virtual ones.
 */
#include "Process/GitRunner.h"

#include "Core/Error.h"

#include <QDir>
#include <QUuid>

namespace pallix {

QCoro::Task<ShellResult> GitRunner::runReading(GitInvocation invocation, StdoutHandler onStdout,
                                              CancellationToken cancellation)
{
    Q_UNUSED(cancellation);
    // Waits for git to finish, then hands the whole output over in one call and clears it; an
    // empty output never calls the handler.
    ShellResult result = co_await run(std::move(invocation));
    if (!result.stdoutData.isEmpty())
        onStdout(QByteArrayView(result.stdoutData));
    result.stdoutData.clear();
    co_return result;
}

QCoro::Task<bool> GitRunner::fileExists(QString path)
{
    const std::optional<FileItemKind> kind = co_await itemKind(std::move(path));
    // Any kind, a symbolic link included, counts as existing.
    co_return kind.has_value();
}

QCoro::Task<std::optional<QString>> GitRunner::contentsAsString(QString path)
{
    QByteArray bytes;
    try {
        bytes = co_await contents(std::move(path));
    } catch (const Error&) {
        // Only Error becomes no value; other exceptions propagate.
        co_return std::nullopt;
    }
    co_return decodeUtf8Strictly(bytes);
}

QCoro::Task<void> GitRunner::writeString(QString text, QString path, bool executable)
{
    co_await write(text.toUtf8(), std::move(path), executable);
}

QCoro::Task<QString> GitRunner::createScratchFolder()
{
    const QString folder = QDir(temporaryDirectory()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    co_await createDirectory(folder);
    co_return folder;
}

QCoro::Task<void> GitRunner::writePrivate(QByteArray data, QString path)
{
    co_await write(std::move(data), std::move(path), false);
}

}  // namespace pallix
