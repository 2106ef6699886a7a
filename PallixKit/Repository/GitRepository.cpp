#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "Repository/OperationJournal.h"

#include <QDir>
#include <QFileInfo>

namespace pallix {

namespace {

QString lastPathComponent(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// The top of the working tree when `path` lies below it; `path` itself when it
// is the top (kept as given, symbolic links and all) or there is no working
// tree (a bare repository).
QCoro::Task<QString> workingTreeRoot(GitShell shell, QString path)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const ShellResult result = co_await shell.run(arguments);
    const QString top = result.printedPath();
    if (!result.succeeded() || top.isEmpty() || QFileInfo(top).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        co_return path;
    co_return top;
}

RepositoryParts partsFor(RepositoryContext context)
{
    auto head = std::make_shared<RepositoryHead>(context);
    auto writes = std::make_shared<RepositoryWrites>(context.logName());
    return RepositoryParts{std::move(context), std::move(head), std::move(writes),
                           std::make_shared<GitVersionCache>()};
}

template <typename Commands>
std::shared_ptr<Commands> makeCommands(const RepositoryParts& parts)
{
    return std::make_shared<Commands>(parts);
}

}  // namespace

GitRepository::GitRepository(RepositoryContext context) : m_parts(partsFor(std::move(context)))
{
    m_workingTree = makeCommands<WorkingTreeCommands>(m_parts);
    m_history = makeCommands<HistoryCommands>(m_parts);
    m_branch = makeCommands<BranchCommands>(m_parts);
    m_tag = makeCommands<TagCommands>(m_parts);
    m_remote = makeCommands<RemoteCommands>(m_parts);
    m_config = makeCommands<ConfigCommands>(m_parts);
    m_diff = makeCommands<DiffCommands>(m_parts);
    m_stash = makeCommands<StashCommands>(m_parts);
    m_merge = makeCommands<MergeCommands>(m_parts);
    m_rewrite = makeCommands<RewriteCommands>(m_parts);
    m_submodule = makeCommands<SubmoduleCommands>(m_parts);
    m_worktree = makeCommands<WorktreeCommands>(m_parts);
    m_lfs = makeCommands<LfsCommands>(m_parts);
    connect(m_parts.head.get(), &RepositoryHead::currentBranchChanged, this, &GitRepository::currentBranchChanged);
    connect(m_parts.head.get(), &RepositoryHead::repositoryStateChanged, this,
            &GitRepository::repositoryStateChanged);
}

GitRepository::~GitRepository()
{
    // Operations still running finish on the parts they hold, unpublished.
    m_parts.head->close();
}

QCoro::Task<std::unique_ptr<GitRepository>> GitRepository::open(QString path, std::shared_ptr<GitRunner> runner,
                                                                 GitNaming naming)
{
    qCInfo(lcGitRepository, "Opening repository at %s", qUtf8Printable(path));
    const GitShell shell(path, runner);
    const QStringList gitDirArguments{QStringLiteral("rev-parse"), QStringLiteral("--git-dir")};
    std::optional<ShellResult> probe;
    try {
        probe = co_await shell.run(gitDirArguments);
    } catch (const GitShellError&) {
        // A folder that does not exist is not a repository either.
    }
    if (!probe || !probe->succeeded()) {
        qCCritical(lcGitRepository, "Not a git repository: %s", qUtf8Printable(path));
        throw GitRepositoryError::notAGitRepository(path);
    }
    // Linked worktrees keep their state files in their own git directory, not
    // in "<path>/.git", which there is only a pointer file.
    const QString gitDirectory = QDir(path).absoluteFilePath(probe->printedPath());
    // Opened from a folder inside the working tree, the repository still is
    // its root: status paths, .gitignore and .gitmodules are relative to it.
    const QString root = co_await workingTreeRoot(shell, path);

    RepositoryContext context{root, lastPathComponent(root), gitDirectory, GitShell(root, std::move(runner)),
                              std::move(naming)};
    const GitShell rootShell = context.shell;
    // A rewrite or pull of a run that was killed is put back first.
    OperationJournal journal(context);
    co_await journal.recoverLeftOver();
    std::optional<BranchInfo> branch = co_await RepositoryHead::readCurrentBranch(rootShell);
    const RepositoryState state = co_await RepositoryHead::readRepositoryState(rootShell.runner(), gitDirectory);

    std::unique_ptr<GitRepository> repository(new GitRepository(std::move(context)));
    repository->m_parts.head->publishOpened(std::move(branch), state);
    const QString branchName = repository->currentBranch() ? repository->currentBranch()->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Repository opened: %s on %s [state: %s]", repository->context().logName().constData(),
           qUtf8Printable(branchName), qUtf8Printable(repositoryStateDisplayName(state)));
    co_return repository;
}

QCoro::Task<void> GitRepository::refreshState()
{
    return m_parts.head->refresh();
}

QCoro::Task<std::optional<GitVersion>> GitRepository::gitVersion()
{
    return m_parts.version->version(m_parts.context.shell);
}

}  // namespace pallix
