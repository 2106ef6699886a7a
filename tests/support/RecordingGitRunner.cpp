/*
 * Implements the recording runner: expect() queues canned answers under a mutex, and run and
 * runStreaming both hand each call to answer(), which takes the oldest expectation, checks the
 * call against it and returns its result. verify() reports whatever is still queued and drops it,
 * and the destructor calls verify() when nothing has been verified since the last expect(). The
 * file operations read and change the public maps and sets under the same mutex that guards the
 * queue.
 */
#include "support/RecordingGitRunner.h"

#include "Process/ProcessError.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pallix::test {

namespace {

// Brackets each argument so that empty arguments and spaces stay visible in failure messages:
// {"log", ""} prints as [log] [].
std::string printable(const QStringList& arguments)
{
    return QString(QStringLiteral("[") + arguments.join(QStringLiteral("] [")) + QStringLiteral("]")).toStdString();
}

}  // namespace

// Reports leftovers when the test did not call verify() after its last expect(), so a forgotten
// expectation still fails the test.
RecordingGitRunner::~RecordingGitRunner()
{
    if (!m_verified)
        verify();
}

RecordingGitRunner& RecordingGitRunner::expect(QStringList arguments, QString stdoutText, int exitCode,
                                               QString stderrText)
{
    return expect(Expectation{std::move(arguments), ShellResult::fromStrings(stdoutText, stderrText, exitCode),
                              std::nullopt, {}, std::nullopt});
}

// Appending resets m_verified, so expectations added after a verify() are checked again when the
// runner is destroyed.
RecordingGitRunner& RecordingGitRunner::expect(Expectation expectation)
{
    QMutexLocker lock(&m_mutex);
    m_expected.append(std::move(expectation));
    m_verified = false;
    return *this;
}

// Clears the queue after reporting, so a second call reports nothing new.
void RecordingGitRunner::verify()
{
    QMutexLocker lock(&m_mutex);
    m_verified = true;
    for (const Expectation& missing : std::as_const(m_expected))
        ADD_FAILURE() << "expected git call never came: " << printable(missing.arguments);
    m_expected.clear();
}

QList<GitInvocation> RecordingGitRunner::invocations() const
{
    QMutexLocker lock(&m_mutex);
    return m_invocations;
}

// Calls are matched strictly in queue order: the oldest expectation is taken even when the
// arguments differ. Every call is recorded in m_invocations first, whether it matches or not.
ShellResult RecordingGitRunner::answer(const GitInvocation& invocation)
{
    QMutexLocker lock(&m_mutex);
    m_invocations.append(invocation);
    if (m_expected.isEmpty()) {
        // With nothing queued, the caller gets exit code 128 and stderr text rather than a
        // success.
        ADD_FAILURE() << "unexpected git call: " << printable(invocation.arguments);
        return ShellResult::fromStrings({}, QStringLiteral("unexpected call"), 128);
    }
    const Expectation expected = m_expected.takeFirst();
    EXPECT_EQ(printable(invocation.arguments), printable(expected.arguments)) << "git call out of order or wrong";
    // The expectation's own folder wins over defaultWorkingDirectory; when neither is set, the
    // folder is not checked.
    if (const std::optional<QString> folder = expected.workingDirectory ? expected.workingDirectory
                                                                        : defaultWorkingDirectory) {
        EXPECT_EQ(invocation.workingDirectory.toStdString(), folder->toStdString())
            << "working directory of " << printable(invocation.arguments);
    }
    // Input is compared only when the expectation sets it; an invocation without input counts as
    // empty bytes.
    if (expected.input) {
        EXPECT_EQ(invocation.input.value_or(QByteArray()).toStdString(), expected.input->toStdString())
            << "standard input of " << printable(invocation.arguments);
    }
    // Only the listed variables are checked, and extra ones are allowed. A variable is looked up
    // in the invocation's own environment first and then in its shell environment; one missing
    // from both reads as an empty string.
    for (auto it = expected.environment.cbegin(); it != expected.environment.cend(); ++it) {
        const QString actual = invocation.environment.value(it.key(), invocation.shellEnvironment.value(it.key()));
        EXPECT_EQ(actual.toStdString(), it.value().toStdString()) << "variable " << it.key().toStdString();
    }
    // The canned result is returned even when a check above failed, so the operation goes on and
    // later mismatches are reported too.
    return expected.result;
}

QCoro::Task<ShellResult> RecordingGitRunner::run(GitInvocation invocation)
{
    co_return answer(invocation);
}

// Stderr reaches the handler in one piece after the call is answered, and only when it is
// non-empty; the cancellation token is ignored.
QCoro::Task<ShellResult> RecordingGitRunner::runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                                          CancellationToken)
{
    ShellResult result = answer(invocation);
    if (onStderr && !result.stderrText.isEmpty())
        onStderr(result.stderrText);
    co_return result;
}

QString RecordingGitRunner::temporaryDirectory() const
{
    return QStringLiteral("/tmp");
}

// A path held in several maps is reported by the first match, checked in the order symbolic link,
// then file, then directory.
QCoro::Task<std::optional<FileItemKind>> RecordingGitRunner::itemKind(QString path)
{
    QMutexLocker lock(&m_mutex);
    if (symbolicLinks.contains(path))
        co_return FileItemKind::symbolicLink;
    if (files.contains(path))
        co_return FileItemKind::file;
    if (directories.contains(path))
        co_return FileItemKind::directory;
    co_return std::nullopt;
}

QCoro::Task<QByteArray> RecordingGitRunner::contents(QString path)
{
    QMutexLocker lock(&m_mutex);
    if (!files.contains(path))
        throw FileSystemError(QStringLiteral("read"), path, QStringLiteral("no such file"));
    co_return files.value(path);
}

QCoro::Task<void> RecordingGitRunner::write(QByteArray data, QString path, bool executable)
{
    QMutexLocker lock(&m_mutex);
    files.insert(path, data);
    if (executable)
        executableFiles.insert(path);
    co_return;
}

// symbolicLinks always loses the path. The file map and then the directory set are tried in turn,
// and it throws only when none of the three held the path.
QCoro::Task<void> RecordingGitRunner::removeItem(QString path)
{
    QMutexLocker lock(&m_mutex);
    const bool link = symbolicLinks.remove(path);
    if (!files.remove(path) && !directories.remove(path) && !link)
        throw FileSystemError(QStringLiteral("remove"), path, QStringLiteral("no such file or folder"));
    co_return;
}

QCoro::Task<void> RecordingGitRunner::createDirectory(QString path)
{
    QMutexLocker lock(&m_mutex);
    directories.insert(path);
    co_return;
}

// Only entries of the file map move; any content already under `to` is replaced.
QCoro::Task<void> RecordingGitRunner::moveItem(QString from, QString to)
{
    QMutexLocker lock(&m_mutex);
    if (!files.contains(from))
        throw FileSystemError(QStringLiteral("move"), from, QStringLiteral("no such file"));
    files.insert(to, files.take(from));
    co_return;
}

// Lists the names of files directly under `path`, with or without a trailing slash: for "/r/.git",
// "/r/.git/HEAD" gives "HEAD" while "/r/.git/refs/x" is skipped. Entries of the directory set are
// not listed, and the order follows the hash.
QCoro::Task<QStringList> RecordingGitRunner::contentsOfDirectory(QString path)
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            names.append(it.key().mid(prefix.size()));
    }
    co_return names;
}

// Trashing is plain removal here, with the same error for a missing path.
QCoro::Task<void> RecordingGitRunner::trashItem(QString path)
{
    co_await removeItem(std::move(path));
}

// Fails the running test and returns null.
std::shared_ptr<GitRunner> RecordingGitRunner::withGitPath(const QString&) const
{
    ADD_FAILURE() << "withGitPath is not supported by the recording runner";
    return nullptr;
}

}  // namespace pallix::test
