/*
 * Runs git as a child of this process through ProcessRunner, and does the nearby file work with Qt
 * and POSIX calls. Every run goes through launchFor, which checks the working directory, builds
 * the child's environment in layers, picks whether the child ends with us and marks read-only
 * commands; ProcessRunner's Output is then turned into a ShellResult. The process environment is
 * read once and shared by all runners, while the git path is fixed per runner and withGitPath
 * makes a copy with another.
 */
#include "Process/LocalGitRunner.h"

#include "Git/GitNetworkCommand.h"
#include "Git/GitShellError.h"
#include "Git/GitSubcommand.h"
#include "Git/OutputPins.h"
#include "Process/GitLocale.h"
#include "Process/ProcessError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pallix {

namespace {

// Order matters: the first location that exists wins, and the first entry is also the fallback.
const QStringList gitLocations = {
    QStringLiteral("/usr/bin/git"),
    QStringLiteral("/usr/local/bin/git"),
    QStringLiteral("/opt/homebrew/bin/git"),
};

// Exceptions from the running task, such as a launch failure, pass through unchanged.
QCoro::Task<ShellResult> shellResultOf(QCoro::Task<ProcessRunner::Output> running)
{
    ProcessRunner::Output output = co_await std::move(running);
    co_return ShellResult::fromBytes(std::move(output.stdoutData), output.stderrData, output.status);
}

}  // namespace

// An explicit git path is used as given, unchecked; otherwise the install locations are probed
// with QFileInfo::exists.
LocalGitRunner::LocalGitRunner(std::optional<QString> gitPath, EnvironmentProvider environmentProvider)
    : m_gitPath(gitPath ? *gitPath : locateGit([](const QString& path) { return QFileInfo::exists(path); })),
      m_environmentProvider(std::move(environmentProvider))
{
}

QString LocalGitRunner::locateGit(const FileExistsCheck& fileExists)
{
    for (const QString& location : gitLocations) {
        if (fileExists(location))
            return location;
    }
    // When none exists, starting git later fails with a ProcessLaunchError from ProcessRunner.
    return gitLocations.first();
}

QString LocalGitRunner::rebuildPath(const std::optional<QString>& path)
{
    // Example: PATH unset gives "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin";
    // "a::b:" gives "a:b:/opt/homebrew/bin:/usr/local/bin". Folders already present keep their
    // place.
    QStringList pieces = path.value_or(QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"))
                             .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")}) {
        if (!pieces.contains(folder))
            pieces.append(folder);
    }
    return pieces.join(QLatin1Char(':'));
}

// Read once: decoding the whole environment for every git run would cost more
// than starting the child. Variables that change while we run reach git
// through the environment provider instead.
Environment LocalGitRunner::currentProcessEnvironment()
{
    // A function-local static: initialised once, and the initialisation is thread-safe.
    static const Environment environment = [] {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        Environment variables;
        const QStringList names = system.keys();
        for (const QString& name : names)
            variables.insert(name, system.value(name));
        return variables;
    }();
    return environment;
}

Environment LocalGitRunner::childEnvironment(const Environment& processEnvironment, const GitInvocation& invocation,
                                             const EnvironmentProvider& provider)
{
    // Layers in order: this process, fixed settings, rebuilt PATH, the invocation's shell
    // environment, the provider, the invocation's own variables, then the pins.
    Environment environment = processEnvironment;
    const QString& locale = GitLocale::forChildren();
    // LC_ALL overrides every other locale variable, so git's messages follow GitLocale; "cat" as
    // pager keeps git from waiting on one; GIT_TERMINAL_PROMPT=0 makes git fail instead of asking
    // for credentials.
    layEnvironment(environment, {
                                    {QStringLiteral("LANG"), locale},
                                    {QStringLiteral("LC_ALL"), locale},
                                    {QStringLiteral("GIT_PAGER"), QStringLiteral("cat")},
                                    {QStringLiteral("PAGER"), QStringLiteral("cat")},
                                    {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
                                });
    // PATH is rebuilt before the invocation's layers, so an invocation or the provider can still
    // replace it wholesale.
    const auto path = environment.constFind(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"),
                       rebuildPath(path == environment.cend() ? std::nullopt : std::optional<QString>(*path)));
    layEnvironment(environment, invocation.shellEnvironment);
    // The provider sees the environment built so far; when none was given, this layer is skipped.
    if (provider)
        layEnvironment(environment, provider(invocation, environment));
    layEnvironment(environment, invocation.environment);
    // Last, so that no configuration the layers above carry can change the
    // shape of what the parsers read.
    OutputPins::pin(environment);
    return environment;
}

// A command that talks to a remote may carry credentials and may wait on the
// network for minutes: it ends with us. Everything else changes or reads the
// repository here and is let finish, so that no change stops half-way.
ProcessRunner::ChildTie LocalGitRunner::tieFor(const GitInvocation& invocation)
{
    return GitNetworkCommand::of(invocation.arguments) ? ProcessRunner::ChildTie::endsWithUs
                                                       : ProcessRunner::ChildTie::runsToCompletion;
}

ProcessRunner::Launch LocalGitRunner::launchFor(const GitInvocation& invocation) const
{
    // Checked before spawning, so a missing folder gives GitShellError rather than a failed chdir
    // in the child, which would surface as a ProcessLaunchError.
    if (!QFileInfo(invocation.workingDirectory).isDir())
        throw GitShellError::invalidWorkingDirectory(invocation.workingDirectory);
    // onlyReads lets ProcessRunner enlarge the output pipe and keeps such runs off its memory-file
    // path; background selects its low-priority handling.
    return ProcessRunner::Launch{
        m_gitPath,
        invocation.arguments,
        invocation.workingDirectory,
        childEnvironment(currentProcessEnvironment(), invocation, m_environmentProvider),
        tieFor(invocation),
        GitSubcommand::onlyReads(invocation.arguments),
        invocation.background,
    };
}

QCoro::Task<ShellResult> LocalGitRunner::run(GitInvocation invocation)
{
    // Not a coroutine: launchFor runs and may throw here, at the call, before any task exists.
    return shellResultOf(ProcessRunner::run(launchFor(invocation), std::move(invocation.input)));
}

QCoro::Task<ShellResult> LocalGitRunner::runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                                      CancellationToken cancellation)
{
    // Each chunk is decoded on its own; one that is not valid UTF-8 reaches the handler as an
    // empty string. The handler may be empty.
    auto sink = [onStderr = std::move(onStderr)](QByteArrayView chunk) {
        if (onStderr)
            onStderr(decodeUtf8Strictly(chunk.toByteArray()).value_or(QString()));
    };
    return shellResultOf(ProcessRunner::runStreaming(launchFor(invocation), std::move(sink), std::move(cancellation)));
}

QCoro::Task<ShellResult> LocalGitRunner::runReading(GitInvocation invocation, StdoutHandler onStdout,
                                                    CancellationToken cancellation)
{
    // Standard output goes straight to the handler, chunk by chunk; ProcessRunner uses its
    // background pool for background invocations.
    return shellResultOf(
        ProcessRunner::runReading(launchFor(invocation), std::move(onStdout), std::move(cancellation)));
}

QString LocalGitRunner::temporaryDirectory() const
{
    // On Unix this follows TMPDIR when set, else /tmp.
    return QDir::tempPath();
}

QCoro::Task<std::optional<FileItemKind>> LocalGitRunner::itemKind(QString path)
{
    const QFileInfo info(path);
    // isSymLink looks at the item itself; exists() would follow the link.
    if (info.isSymLink())
        co_return FileItemKind::symbolicLink;
    if (!info.exists())
        co_return std::nullopt;
    co_return info.isDir() ? FileItemKind::directory : FileItemKind::file;
}

QCoro::Task<QByteArray> LocalGitRunner::contents(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("read"), path, file.errorString());
    // The whole file is read into memory at once; nothing here suspends, so the task completes at
    // once.
    co_return file.readAll();
}

QCoro::Task<void> LocalGitRunner::write(QByteArray data, QString path, bool executable)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw FileSystemError(QStringLiteral("create the folder of"), path, QStringLiteral("mkdir failed"));
    // QSaveFile writes a temporary file next to the target and renames it over.
    QSaveFile file(path);
    // A short write counts as failure; without commit() QSaveFile discards its temporary file, so
    // the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FileSystemError(QStringLiteral("write"), path, file.errorString());
    if (executable) {
        // Mode 0755: everyone may read and run it, only the owner may write.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!QFile::setPermissions(path, mode))
            throw FileSystemError(QStringLiteral("make executable"), path, QStringLiteral("chmod failed"));
    }
    co_return;
}

QCoro::Task<void> LocalGitRunner::removeItem(QString path)
{
    const QFileInfo info(path);
    // Only a real folder is removed recursively; a link, even to a folder, is removed itself and
    // its target left alone.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    // The reason is inferred afterwards: an item still present reads as "permission denied", a
    // missing one as "no such file or folder".
    if (!removed)
        throw FileSystemError(QStringLiteral("remove"), path,
                              info.exists() || info.isSymLink() ? QStringLiteral("permission denied")
                                                                : QStringLiteral("no such file or folder"));
    co_return;
}

QCoro::Task<void> LocalGitRunner::createDirectory(QString path)
{
    if (!QDir().mkpath(path))
        throw FileSystemError(QStringLiteral("create folder"), path, QStringLiteral("mkdir failed"));
    co_return;
}

QCoro::Task<void> LocalGitRunner::moveItem(QString from, QString to)
{
    // Refuses an existing target, so a move never replaces anything.
    if (QFileInfo::exists(to))
        throw FileSystemError(QStringLiteral("move to"), to, QStringLiteral("an item with that name already exists"));
    // QFile::rename is a second attempt; for a file it can fall back to copying and removing,
    // which covers moves across file systems.
    if (!QDir().rename(from, to) && !QFile::rename(from, to))
        throw FileSystemError(QStringLiteral("move"), from, QStringLiteral("rename failed"));
    co_return;
}

QCoro::Task<QStringList> LocalGitRunner::contentsOfDirectory(QString path)
{
    const QDir directory(path);
    if (!directory.exists())
        throw FileSystemError(QStringLiteral("list"), path, QStringLiteral("no such folder"));
    // Bare names, hidden and system entries included, without "." and "..", in no set order.
    co_return directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

QCoro::Task<void> LocalGitRunner::trashItem(QString path)
{
    // Any failure, not only a missing trash, is reported as "no trash available".
    if (!QFile::moveToTrash(path))
        throw FileSystemError(QStringLiteral("move to the trash"), path, QStringLiteral("no trash available"));
    co_return;
}

QCoro::Task<QString> LocalGitRunner::createScratchFolder()
{
    // mkdtemp replaces the XXXXXX in place, which is why the pattern sits in a writable buffer,
    // and creates the folder with mode 0700.
    QByteArray pattern = QFile::encodeName(QDir(temporaryDirectory()).filePath(QStringLiteral("pallix-XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        throw FileSystemError(QStringLiteral("create folder"), QFile::decodeName(pattern),
                              QString::fromLocal8Bit(std::strerror(errno)));
    co_return QFile::decodeName(pattern);
}

QCoro::Task<void> LocalGitRunner::writePrivate(QByteArray data, QString path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails when the path already exists and O_NOFOLLOW refuses a symbolic link, so an
    // existing file is never written through; the umask can only narrow 0600; O_CLOEXEC keeps the
    // descriptor out of children spawned meanwhile.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw FileSystemError(QStringLiteral("write"), path, QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype written = 0;
    // Loops over partial writes and retries on EINTR; any other error, or a write of zero bytes,
    // stops with a short count.
    while (written < data.size()) {
        const ssize_t count = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += count;
    }
    const bool closed = ::close(descriptor) == 0;
    // A short or failed write removes the partial file; the reason given is the same whatever
    // errno was.
    if (written != data.size() || !closed) {
        ::unlink(name.constData());
        throw FileSystemError(QStringLiteral("write"), path, QStringLiteral("the disk may be full"));
    }
    co_return;
}

std::shared_ptr<GitRunner> LocalGitRunner::withGitPath(const QString& gitPath) const
{
    // The copy shares this runner's environment provider; only the git path differs.
    return std::make_shared<LocalGitRunner>(gitPath, m_environmentProvider);
}

}  // namespace pallix
