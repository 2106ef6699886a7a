// Submodules: reading, initialising, updating, fetching, adding and removing them.
#include "Repository/SubmoduleCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/AttributeParser.h"
#include "Parsers/StashParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Parsers/WorktreeParser.h"
#include "Repository/WorkTreePaths.h"

#include <QDir>

namespace pallix {

namespace {

QByteArray printable(const QString& text)
{
    return text.toUtf8();
}

// The name .gitmodules gives the submodule at `path` (cleaned): its path
// unless it was added under another name.
QString submoduleName(const QByteArray& gitmodules, const QString& path)
{
    for (const SubmoduleInfo& submodule : SubmoduleParser::parse(gitmodules, QByteArray())) {
        if (QDir::cleanPath(submodule.path) == path)
            return submodule.name;
    }
    return path;
}

// The folder under <git directory>/modules that holds the repository of the
// submodule named `name`. The name comes from a committed file: one that git
// refuses ("evil/../lib"), or one that reaches another submodule's folder in
// another spelling ("./lib"), is refused before anything is removed.
QString submoduleRepositoryFolder(const QString& gitDirectory, const QString& name)
{
    const QString modules = QDir::cleanPath(QDir(gitDirectory).filePath(QStringLiteral("modules")));
    const QString folder = modules + QLatin1Char('/') + name;
    if (!SubmoduleParser::isValidName(name) || QDir::cleanPath(folder) != folder)
        throw GitRepositoryError::invalidSubmoduleName(name);
    return folder;
}

// `path`, cleaned, when it names a submodule this repository records (a
// gitlink in the index) and stays in the work tree; a folder of files, or a
// pattern ("*"), is refused before git is asked to change anything there.
QCoro::Task<QString> recordedSubmodule(GitShell shell, WorkTreePaths workTree, QString path)
{
    const QString submodule = co_await workTree.checked(path);
    GitArgs arguments(SubmoduleParser::indexEntriesArguments());
    arguments.paths({submodule});
    const ShellResult entries = co_await shell.runChecked(arguments);
    if (!SubmoduleParser::parseSubmodulePaths(entries.stdoutData).contains(submodule))
        throw GitRepositoryError::notASubmodule(path);
    co_return submodule;
}

}  // namespace

QCoro::Task<QList<SubmoduleInfo>> SubmoduleCommands::submodules()
{
    const auto alive = keepAlive();
    const GitShell shell = context().shell;
    const QString gitmodulesPath = QDir(context().path).filePath(QStringLiteral(".gitmodules"));
    if (!co_await shell.runner()->fileExists(gitmodulesPath))
        co_return QList<SubmoduleInfo>();
    const QByteArray gitmodules = co_await shell.runner()->contents(gitmodulesPath);
    const ShellResult status = co_await shell.runChecked(SubmoduleParser::statusArguments());
    co_return SubmoduleParser::parse(gitmodules, status.stdoutData);
}

QCoro::Task<void> SubmoduleCommands::initSubmodule(QString path)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("initSubmodule"));
    qCInfo(lcGitRepository, "Initializing submodule '%s'", printable(path).constData());
    GitArgs arguments({QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                       QStringLiteral("--recursive")});
    arguments.pathspecs({path});
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> SubmoduleCommands::updateSubmodule(QString path)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("updateSubmodule"));
    const QByteArray name = logName();
    qCInfo(lcGitRepository, "Updating submodule '%s' in %s", printable(path).constData(), name.constData());
    GitArgs arguments({QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init")});
    arguments.pathspecs({path});
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Submodule update complete in %s", name.constData());
}

QCoro::Task<void> SubmoduleCommands::updateSubmodule(QString path, bool toRemote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("updateSubmodule"));
    qCInfo(lcGitRepository, "Updating submodule '%s'%s", printable(path).constData(),
           toRemote ? " (remote)" : "");
    GitArgs arguments({QStringLiteral("submodule"), QStringLiteral("update"), QStringLiteral("--init"),
                       QStringLiteral("--recursive")});
    arguments.addIf(toRemote, QStringLiteral("--remote")).pathspecs({path});
    co_await shell().runChecked(arguments);
}

// Fetches in the submodule's own repository: `path` must be a submodule this
// repository records, and checked out, or git would run in whatever
// repository holds that folder (this one, for an empty folder).
QCoro::Task<void> SubmoduleCommands::fetchSubmodule(QString path)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("fetchSubmodule"));
    const GitShell shell = context().shell;
    const WorkTreePaths workTree(context().path, shell.runner());
    const QString submodule = co_await recordedSubmodule(shell, workTree, path);
    if (!co_await shell.runner()->itemKind(workTree.absolute(submodule) + QStringLiteral("/.git")))
        throw GitRepositoryError::submoduleNotInitialized(path);
    // -C takes the next argument as its value, so a path can never turn into an option here.
    const QStringList arguments{QStringLiteral("-C"), submodule, QStringLiteral("fetch"), QStringLiteral("--all"),
                                QStringLiteral("--prune")};
    co_await shell.runChecked(arguments);
}

QCoro::Task<void> SubmoduleCommands::addSubmodule(QString url, QString path, std::optional<QString> branch)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("addSubmodule"));
    qCInfo(lcGitRepository, "Adding submodule %s at '%s'", printable(url).constData(), printable(path).constData());
    GitArgs arguments({QStringLiteral("submodule"), QStringLiteral("add")});
    if (branch && !branch->isEmpty())
        arguments.add(QStringLiteral("-b")).revision(*branch, &GitRepositoryError::branchNotFound);
    // After "--" the URL and the path are read as the values they are, not as options.
    arguments.add({QStringLiteral("--"), url, path});
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> SubmoduleCommands::removeSubmodule(QString path)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("removeSubmodule"));
    qCInfo(lcGitRepository, "Removing submodule '%s'", printable(path).constData());
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const WorkTreePaths workTree(context().path, runner);
    const QString submodule = co_await recordedSubmodule(shell, workTree, path);
    // The name is read before "rm" takes the entry out of .gitmodules.
    const QString gitmodulesPath = workTree.absolute(QStringLiteral(".gitmodules"));
    QByteArray gitmodules;
    if (co_await runner->fileExists(gitmodulesPath))
        gitmodules = co_await runner->contents(gitmodulesPath);
    const QString folder = submoduleRepositoryFolder(context().gitDirectory, submoduleName(gitmodules, submodule));

    GitArgs deinit({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("-f")});
    deinit.paths({submodule});
    co_await shell.runChecked(deinit);
    GitArgs remove({QStringLiteral("rm"), QStringLiteral("-f")});
    remove.paths({submodule});
    co_await shell.runChecked(remove);
    if (co_await runner->fileExists(folder))
        co_await runner->removeItem(folder);
}

}  // namespace pallix
