// What sits around the history: removing linked worktrees, submodules, Git
// LFS, and exporting commits as patches and archives.
#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Parsers/AttributeParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Repository/RevisionArgument.h"

#include <QDir>

namespace pallix {

namespace {

QByteArray printable(const QString& text)
{
    // Gives the UTF-8 bytes that the %s placeholders in the log lines need.
    return text.toUtf8();
}

// The folder under <git directory>/modules that holds the repository of the
// submodule at `path`: named after the submodule's name in .gitmodules,
// which is its path unless it was added under another name. None when the
// name would lead out of the modules folder.
std::optional<QString> submoduleRepositoryFolder(const QString& gitDirectory, const QByteArray& gitmodules,
                                                 const QString& path)
{
    // If no entry matches, for example when .gitmodules is absent and `gitmodules` is empty, the
    // path itself is used as the name.
    QString name = path;
    for (const SubmoduleInfo& submodule : SubmoduleParser::parse(gitmodules, QByteArray())) {
        // Both sides are cleaned so that "lib/x/" and "lib/x" count as the same submodule.
        if (QDir::cleanPath(submodule.path) == QDir::cleanPath(path)) {
            name = submodule.name;
            break;
        }
    }
    const QString modules = QDir::cleanPath(QDir(gitDirectory).filePath(QStringLiteral("modules")));
    const QString folder = QDir::cleanPath(modules + QLatin1Char('/') + name);
    // The folder must lie strictly inside modules. With a git directory of /r/.git, the name "a"
    // gives /r/.git/modules/a and passes. The name ".." gives /r/.git, and an empty name gives the
    // modules folder itself; both fail.
    if (!folder.startsWith(modules + QLatin1Char('/')))
        return std::nullopt;
    return folder;
}

}  // namespace

QCoro::Task<void> GitRepository::removeWorktree(QString path, bool force)
{
    const QByteArray name = logName();
    qCInfo(lcGitRepository, "Removing worktree '%s' in %s", printable(path).constData(), name.constData());
    const GitShell shell = m_shell;
    QStringList remove{QStringLiteral("worktree"), QStringLiteral("remove")};
    // --force lets git remove a worktree that has local changes.
    if (force)
        remove << QStringLiteral("--force");
    remove << path;
    co_await shell.runChecked(remove);
    const QStringList prune{QStringLiteral("worktree"), QStringLiteral("prune")};
    // Runs only if the remove succeeded, because runChecked throws first otherwise. The prune
    // clears git's records for any worktrees whose folders are gone.
    co_await shell.runChecked(prune);
    qCInfo(lcGitRepository, "Worktree removed in %s", name.constData());
}

QCoro::Task<void> GitRepository::initSubmodule(QString path)
{
    qCInfo(lcGitRepository, "Initializing submodule '%s'", printable(path).constData());
    // "--" ends the options, so a path that begins with "-" is read as a path. --recursive also
    // initializes submodules nested inside this one.
    const QStringList arguments{QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                                QStringLiteral("--recursive"), QStringLiteral("--"), path};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::updateSubmodule(QString path)
{
    const QByteArray name = logName();
    qCInfo(lcGitRepository, "Updating submodule '%s' in %s", printable(path).constData(), name.constData());
    // Unlike the overload below, this one does not recurse into nested submodules.
    const QStringList arguments{QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                                QStringLiteral("--"), path};
    co_await m_shell.runChecked(arguments);
    qCInfo(lcGitRepository, "Submodule update complete in %s", name.constData());
}

QCoro::Task<void> GitRepository::updateSubmodule(QString path, bool toRemote)
{
    qCInfo(lcGitRepository, "Updating submodule '%s'%s", printable(path).constData(),
           toRemote ? " (remote)" : "");
    QStringList arguments{QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                          QStringLiteral("--recursive")};
    if (toRemote)
        arguments << QStringLiteral("--remote");
    arguments << QStringLiteral("--") << path;
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::fetchSubmodule(QString path)
{
    // -C takes the next argument as its value, so a path can never turn into an option here.
    const QStringList arguments{QStringLiteral("-C"), path, QStringLiteral("fetch"), QStringLiteral("--all"),
                                QStringLiteral("--prune")};
    // Fetches from every remote of the submodule and drops remote-tracking branches that no longer
    // exist upstream.
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::addSubmodule(QString url, QString path, std::optional<QString> branch)
{
    qCInfo(lcGitRepository, "Adding submodule %s at '%s'", printable(url).constData(), printable(path).constData());
    QStringList arguments{QStringLiteral("submodule"), QStringLiteral("add")};
    // An empty branch is ignored instead of rejected. The value passed after -b is the one
    // requireRevision returns.
    if (branch && !branch->isEmpty())
        arguments << QStringLiteral("-b") << requireRevision(*branch, &GitRepositoryError::branchNotFound);
    arguments << QStringLiteral("--") << url << path;
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<void> GitRepository::removeSubmodule(QString path)
{
    qCInfo(lcGitRepository, "Removing submodule '%s'", printable(path).constData());
    const GitShell shell = m_shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const QString gitDirectory = m_gitDirectory;
    // The name is read before "rm" takes the entry out of .gitmodules.
    const QString gitmodulesPath = QDir(m_path).filePath(QStringLiteral(".gitmodules"));
    QByteArray gitmodules;
    // Without a .gitmodules file the contents stay empty, and the folder name falls back to the
    // path.
    if (co_await runner->fileExists(gitmodulesPath))
        gitmodules = co_await runner->contents(gitmodulesPath);
    const std::optional<QString> folder = submoduleRepositoryFolder(gitDirectory, gitmodules, path);

    const QStringList deinit{QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("-f"),
                             QStringLiteral("--"), path};
    // deinit must succeed before rm runs, and rm before the folder is deleted. A failure at any
    // step throws and skips the steps after it.
    co_await shell.runChecked(deinit);
    const QStringList remove{QStringLiteral("rm"), QStringLiteral("-f"), QStringLiteral("--"), path};
    co_await shell.runChecked(remove);
    // deinit and rm leave the submodule's repository under the modules folder. It is deleted only
    // when a folder was found inside modules and it exists.
    if (folder && co_await runner->fileExists(*folder))
        co_await runner->removeItem(*folder);
}

QCoro::Task<void> GitRepository::lfsTrack(QString pattern)
{
    const GitShell shell = m_shell;
    QStringList track{QStringLiteral("lfs"), QStringLiteral("track")};
    // A pattern such as "-x" or "--help" would be read as an option; after
    // "--" git-lfs tracks it as the pattern it is.
    if (pattern.startsWith(QLatin1Char('-')))
        track.append(QStringLiteral("--"));
    track.append(pattern);
    co_await shell.runChecked(track);
    // git lfs track records the pattern in .gitattributes; staging that file here makes the new
    // rule part of the next commit. It runs only if tracking succeeded.
    const QStringList add{QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".gitattributes")};
    co_await shell.runChecked(add);
}

QCoro::Task<void> GitRepository::lfsPull()
{
    qCInfo(lcGitRepository, "Pulling LFS objects in %s", logName().constData());
    const QStringList arguments{QStringLiteral("lfs"), QStringLiteral("pull")};
    co_await m_shell.runChecked(arguments);
}

QCoro::Task<bool> GitRepository::isLFSInstalled()
{
    const QStringList arguments{QStringLiteral("lfs"), QStringLiteral("version")};
    // Any non-zero exit, including the case where the lfs command is not available, reads as not
    // installed.
    const ShellResult result = co_await m_shell.run(arguments);
    co_return result.succeeded();
}

QCoro::Task<QStringList> GitRepository::lfsFiles(QStringList paths)
{
    // An empty list returns without starting git.
    if (paths.isEmpty())
        co_return QStringList();
    const QString filter = QStringLiteral("filter");
    // The paths go to the attribute check as the command's input, not as arguments, so the
    // argument list does not grow with them.
    const ShellResult result = co_await m_shell.runChecked(AttributeParser::checkArguments(filter), {},
                                                           AttributeParser::pathsInput(paths));
    QStringList lfsPaths;
    for (const AttributeParser::PathAttribute& attribute : AttributeParser::parse(result.stdoutData)) {
        // Only paths whose filter attribute is exactly "lfs" are kept, in the order the parser
        // returns them.
        if (attribute.value == QLatin1String("lfs"))
            lfsPaths.append(attribute.path);
    }
    co_return lfsPaths;
}

QCoro::Task<QByteArray> GitRepository::formatPatches(QStringList shas)
{
    // Every revision is checked before any patch is made, so a bad one fails before any output
    // exists.
    for (const QString& sha : std::as_const(shas))
        requireRevision(sha, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Formatting %ld patches in %s", static_cast<long>(shas.size()), logName().constData());
    const GitShell shell = m_shell;
    QByteArray patches;
    for (const QString& sha : std::as_const(shas)) {
        // One format-patch per commit, appended in the order given: two revisions give two patches
        // back to back. A failure partway through throws, and the text gathered so far is dropped.
        const QStringList arguments{QStringLiteral("format-patch"), QStringLiteral("-1"), QStringLiteral("--stdout"),
                                    sha};
        patches += (co_await shell.runChecked(arguments)).stdoutData;
    }
    co_return patches;
}

QCoro::Task<void> GitRepository::archive(QString revision, QString file)
{
    requireRevision(revision, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Archiving %s in %s", printable(revision).constData(), logName().constData());
    // The output file is joined to --output= as a single argument, so it cannot be read as another
    // option. git picks the archive format from the file's extension.
    const QStringList arguments{QStringLiteral("archive"), QStringLiteral("--output=") + file, revision};
    co_await m_shell.runChecked(arguments);
}

}  // namespace pallix
