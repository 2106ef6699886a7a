#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/HeadParser.h"
#include "Repository/OperationJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pallix {

namespace {

QString lastPathComponent(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// Where a repository's parts are: its git directory, and the top of its
// working tree when `path` lies below it, else `path` itself, kept as given
// (symbolic links and all), as for a bare repository.
struct Layout {
    QString gitDirectory;
    QString root;
};

Layout layoutFrom(const QString& path, const QString& gitDirectory, const QString& top)
{
    // Linked worktrees keep their state files in their own git directory, not
    // in "<path>/.git", which there is only a pointer file.
    Layout layout{QDir(path).absoluteFilePath(gitDirectory), path};
    if (!top.isEmpty() && QFileInfo(top).canonicalFilePath() != QFileInfo(path).canonicalFilePath())
        layout.root = top;
    return layout;
}

// Each asked alone, for where the one call that reads everything could not
// be understood. None for a folder that is not in a repository.
QCoro::Task<std::optional<Layout>> readLayoutPiecewise(GitShell shell, QString path)
{
    const QStringList gitDirOnly{QStringLiteral("rev-parse"), QStringLiteral("--git-dir")};
    const QStringList topOnly{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const ShellResult gitDir = co_await shell.run(gitDirOnly);
    if (!gitDir.succeeded())
        co_return std::nullopt;
    const ShellResult topLevel = co_await shell.run(topOnly);
    co_return layoutFrom(path, gitDir.printedPath(), topLevel.succeeded() ? topLevel.printedPath() : QString());
}

struct Opening {
    std::optional<Layout> layout;
    std::optional<BranchInfo> branch;
};

// The layout and HEAD in one git call in the usual case. Without a working
// tree, on an unborn branch or where a path holds a line break, that call's
// output cannot be read: then the layout and HEAD are asked for one by one.
QCoro::Task<Opening> readLayoutAndHead(GitShell shell, QString path)
{
    Opening opening;
    try {
        const ShellResult result = co_await shell.run(HeadParser::arguments(true));
        if (const std::optional<HeadParser::HeadReading> reading = HeadParser::parse(result.stdoutData, true)) {
            opening.layout = layoutFrom(path, QFile::decodeName(reading->gitDirectory),
                                        QFile::decodeName(reading->topLevel));
            opening.branch = RepositoryHead::branchFrom(*reading);
            co_return opening;
        }
        opening.layout = co_await readLayoutPiecewise(shell, path);
        if (opening.layout)
            opening.branch = co_await RepositoryHead::readCurrentBranch(shell, UpstreamCounting::off);
    } catch (const Error&) {
        // A folder that does not exist is not a repository either.
        opening.layout.reset();
    }
    co_return opening;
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
                                                                 GitNaming naming, UpstreamCounting counting)
{
    qCInfo(lcGitRepository, "Opening repository at %s", qUtf8Printable(path));
    const GitShell shell(path, runner);
    // HEAD reads the same from any folder of the working tree, and the count
    // names the upstream itself: both run while the layout is read.
    auto countRun = RepositoryHead::countUpstream(shell, counting);
    Opening opening = co_await readLayoutAndHead(shell, path);
    const std::optional<AheadBehind> counts = co_await std::move(countRun);
    if (!opening.layout) {
        qCCritical(lcGitRepository, "Not a git repository: %s", qUtf8Printable(path));
        throw GitRepositoryError::notAGitRepository(path);
    }
    const Layout& layout = *opening.layout;
    std::optional<BranchInfo> branch = std::move(opening.branch);
    RepositoryHead::applyUpstreamCounts(branch, counts);

    // Opened from a folder inside the working tree, the repository still is
    // its root: status paths, .gitignore and .gitmodules are relative to it.
    RepositoryContext context{layout.root, lastPathComponent(layout.root), layout.gitDirectory,
                              GitShell(layout.root, std::move(runner)), std::move(naming)};
    const GitShell rootShell = context.shell;
    // A rewrite or pull of a run that was killed is put back first; HEAD is
    // read again when that moved it.
    OperationJournal journal(context);
    if (co_await journal.recoverLeftOver() || !branch)
        branch = co_await RepositoryHead::readCurrentBranch(rootShell, counting);
    const RepositoryState state = co_await RepositoryHead::readRepositoryState(rootShell.runner(), layout.gitDirectory);

    std::unique_ptr<GitRepository> repository(new GitRepository(std::move(context)));
    repository->m_parts.head->setUpstreamCounting(counting);
    repository->m_parts.head->publishOpened(std::move(branch), state);
    const QString branchName = repository->currentBranch() ? repository->currentBranch()->name : QStringLiteral("HEAD");
    qCInfo(lcGitRepository, "Repository opened: %s on %s [state: %s]", repository->context().logName().constData(),
           qUtf8Printable(branchName), qUtf8Printable(repositoryStateDisplayName(state)));
    co_return repository;
}

QCoro::Task<void> GitRepository::startCountingUpstream()
{
    return m_parts.head->startCountingUpstream();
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
