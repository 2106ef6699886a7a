#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"

#include <QDir>
#include <QFileInfo>

namespace pallix {

namespace {

QString firstLine(const ShellResult& result)
{
    const QString text = result.stdoutText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

QString lastPathComponent(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// In-progress operations leave these behind in the git directory; the first
// one present decides.
struct StateMarker {
    const char* name;
    RepositoryState state;
};
constexpr StateMarker stateMarkers[] = {
    {"MERGE_HEAD", RepositoryState::merge},
    {"rebase-merge", RepositoryState::rebase},
    {"rebase-apply", RepositoryState::rebase},
    {"REVERT_HEAD", RepositoryState::revert},
    {"CHERRY_PICK_HEAD", RepositoryState::cherrypick},
    {"BISECT_LOG", RepositoryState::bisect},
};

QByteArray printable(const QString& text)
{
    return text.toUtf8();
}

// The top of the working tree when `path` lies below it; `path` itself when it
// is the top (kept as given, symbolic links and all) or there is no working
// tree (a bare repository).
QCoro::Task<QString> workingTreeRoot(GitShell shell, QString path)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const ShellResult result = co_await shell.run(arguments);
    const QString top = firstLine(result);
    if (!result.succeeded() || top.isEmpty() || QFileInfo(top).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        co_return path;
    co_return top;
}

}  // namespace

GitRepository::GitRepository(QString path, QString gitDirectory, std::shared_ptr<GitRunner> runner, GitNaming naming)
    : m_path(std::move(path)), m_displayName(lastPathComponent(m_path)), m_gitDirectory(std::move(gitDirectory)),
      m_shell(m_path, std::move(runner)), m_naming(std::move(naming))
{
}

QCoro::Task<std::unique_ptr<GitRepository>> GitRepository::open(QString path, std::shared_ptr<GitRunner> runner,
                                                                 GitNaming naming)
{
    qCInfo(lcGitRepository, "Opening repository at %s", printable(path).constData());
    const GitShell shell(path, runner);
    const QStringList gitDirArguments{QStringLiteral("rev-parse"), QStringLiteral("--git-dir")};
    std::optional<ShellResult> probe;
    try {
        probe = co_await shell.run(gitDirArguments);
    } catch (const GitShellError&) {
        // A folder that does not exist is not a repository either.
    }
    if (!probe || !probe->succeeded()) {
        qCCritical(lcGitRepository, "Not a git repository: %s", printable(path).constData());
        throw GitRepositoryError::notAGitRepository(path);
    }
    // Linked worktrees keep their state files in their own git directory, not
    // in "<path>/.git", which there is only a pointer file.
    const QString gitDirectory = QDir(path).absoluteFilePath(firstLine(*probe));
    // Opened from a folder inside the working tree, the repository still is
    // its root: status paths, .gitignore and .gitmodules are relative to it.
    const QString root = co_await workingTreeRoot(shell, path);

    std::unique_ptr<GitRepository> repository(
        new GitRepository(root, gitDirectory, std::move(runner), std::move(naming)));
    repository->publishCurrentBranch(co_await repository->readCurrentBranch());
    repository->publishRepositoryState(co_await repository->readRepositoryState());
    const QString branchName = repository->m_currentBranch ? repository->m_currentBranch->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Repository opened: %s on %s [state: %s]", printable(repository->m_displayName).constData(),
           printable(branchName).constData(),
           printable(repositoryStateDisplayName(repository->m_repositoryState)).constData());
    co_return repository;
}

QCoro::Task<std::optional<BranchInfo>> GitRepository::readCurrentBranch()
{
    const GitShell shell = m_shell;
    const QStringList symbolicRef{QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")};
    const QStringList headSHA{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    auto symbolicRun = shell.run(symbolicRef);
    auto shaRun = shell.run(headSHA);
    const ShellResult symbolic = co_await std::move(symbolicRun);
    const ShellResult sha = co_await std::move(shaRun);

    BranchInfo branch;
    branch.isHEAD = true;
    // An unborn branch has no commit yet: rev-parse fails and the SHA stays empty.
    branch.targetSHA = sha.succeeded() ? firstLine(sha) : QString();
    if (!symbolic.succeeded()) {
        branch.id = QStringLiteral("HEAD");
        branch.name = QStringLiteral("HEAD");
        co_return branch;
    }
    branch.id = firstLine(symbolic);
    branch.name = branch.id.startsWith(QLatin1String("refs/heads/")) ? branch.id.mid(11) : branch.id;
    branch.isLocal = true;

    const QStringList upstreamArguments{QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"),
                                        QStringLiteral("@{u}")};
    const ShellResult upstream = co_await shell.run(upstreamArguments);
    if (!upstream.succeeded() || firstLine(upstream).isEmpty())
        co_return branch;
    branch.upstream = firstLine(upstream);
    if (const std::optional<AheadBehind> counts = co_await aheadBehind()) {
        branch.ahead = counts->ahead;
        branch.behind = counts->behind;
    }
    co_return branch;
}

QCoro::Task<RepositoryState> GitRepository::readRepositoryState()
{
    const std::shared_ptr<GitRunner> runner = m_shell.runner();
    const QDir gitDirectory(m_gitDirectory);
    for (const StateMarker& marker : stateMarkers) {
        const QString name = QString::fromLatin1(marker.name);
        if (!co_await runner->fileExists(gitDirectory.filePath(name)))
            continue;
        if (marker.state == RepositoryState::rebase && name == QLatin1String("rebase-merge")
            && co_await runner->fileExists(gitDirectory.filePath(QStringLiteral("rebase-merge/interactive"))))
            co_return RepositoryState::rebaseInteractive;
        co_return marker.state;
    }
    co_return RepositoryState::normal;
}

void GitRepository::publishCurrentBranch(std::optional<BranchInfo> branch)
{
    if (m_currentBranch == branch)
        return;
    m_currentBranch = std::move(branch);
    Q_EMIT currentBranchChanged();
}

void GitRepository::publishRepositoryState(RepositoryState state)
{
    if (m_repositoryState == state)
        return;
    m_repositoryState = state;
    Q_EMIT repositoryStateChanged();
}

QCoro::Task<void> GitRepository::refreshState()
{
    qCInfo(lcGitRepository, "Refreshing status for %s", printable(m_displayName).constData());
    std::optional<BranchInfo> branch = co_await readCurrentBranch();
    const RepositoryState state = co_await readRepositoryState();
    const RepositoryState previous = m_repositoryState;
    publishCurrentBranch(std::move(branch));
    publishRepositoryState(state);
    if (previous != state)
        qCInfo(lcGitRepository, "%s state: %s → %s", printable(m_displayName).constData(),
               printable(repositoryStateDisplayName(previous)).constData(),
               printable(repositoryStateDisplayName(state)).constData());
}

QCoro::Task<RepositoryState> GitRepository::republishState()
{
    const RepositoryState previous = m_repositoryState;
    std::optional<BranchInfo> branch = co_await readCurrentBranch();
    const RepositoryState state = co_await readRepositoryState();
    publishCurrentBranch(std::move(branch));
    publishRepositoryState(state);
    co_await removeScratchOfEndedRebase();
    co_return previous;
}

QString GitRepository::rebaseScratchRecord() const
{
    return QDir(m_gitDirectory).filePath(m_naming.stateDirectory + QStringLiteral("/rebase-scratch"));
}

QCoro::Task<void> GitRepository::keepScratchUntilRebaseEnds(QString folder)
{
    const std::shared_ptr<GitRunner> runner = m_shell.runner();
    const QString record = rebaseScratchRecord();
    const std::optional<QString> kept = co_await runner->contentsAsString(record);
    co_await runner->writeString(kept.value_or(QString()) + folder + QLatin1Char('\n'), record);
}

QCoro::Task<void> GitRepository::removeScratchOfEndedRebase()
{
    if (m_repositoryState == RepositoryState::rebase || m_repositoryState == RepositoryState::rebaseInteractive)
        co_return;
    const std::shared_ptr<GitRunner> runner = m_shell.runner();
    const QString record = rebaseScratchRecord();
    const std::optional<QString> kept = co_await runner->contentsAsString(record);
    if (!kept)
        co_return;
    // Only folders we made: directly inside the temporary directory.
    const QString temporary = QDir(runner->temporaryDirectory()).absolutePath();
    const QStringList folders = kept->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (QFileInfo(folder).absolutePath() != temporary)
            continue;
        try {
            co_await runner->removeItem(folder);
        } catch (const Error&) {
            // Already gone, or the temporary directory was cleaned.
        }
    }
    try {
        co_await runner->removeItem(record);
    } catch (const Error&) {
    }
}

QCoro::Task<void> GitRepository::redetectStateAfter(QString operation)
{
    const RepositoryState previous = co_await republishState();
    qCInfo(lcGitRepository, "%s state after %s: %s → %s", logName().constData(), printable(operation).constData(),
           printable(repositoryStateDisplayName(previous)).constData(),
           printable(repositoryStateDisplayName(m_repositoryState)).constData());
}

QCoro::Task<void> GitRepository::redetectStateAfterAbort()
{
    const RepositoryState previous = co_await republishState();
    qCInfo(lcGitRepository, "%s state: %s → normal", logName().constData(),
           printable(repositoryStateDisplayName(previous)).constData());
}

QCoro::Task<void> GitRepository::refreshCurrentBranch()
{
    publishCurrentBranch(co_await readCurrentBranch());
}

QCoro::Task<bool> GitRepository::isSigningConfigured()
{
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("commit.gpgsign")};
    const ShellResult result = co_await m_shell.run(arguments);
    co_return result.succeeded() && result.stdoutText().trimmed().toLower() == QLatin1String("true");
}

QCoro::Task<std::optional<GitVersion>> GitRepository::gitVersion()
{
    {
        QMutexLocker lock(&m_versionLock);
        if (m_version)
            co_return *m_version;
    }
    const QStringList arguments{QStringLiteral("version")};
    const ShellResult result = co_await m_shell.run(arguments);
    const std::optional<GitVersion> version =
        result.succeeded() ? GitVersion::parse(result.stdoutText()) : std::optional<GitVersion>();
    QMutexLocker lock(&m_versionLock);
    if (!m_version)
        m_version = version;
    co_return *m_version;
}

}  // namespace pallix
