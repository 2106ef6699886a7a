// Reading what sits beside the branches: stashes, worktrees and submodules.
#include "Repository/GitRepository.h"

#include "Parsers/StashParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Parsers/WorktreeParser.h"

#include <QDir>

namespace pallix {

QCoro::Task<QList<StashEntry>> GitRepository::stashes()
{
    // A failing git throws through runChecked; otherwise the output is parsed in place.
    const ShellResult result = co_await m_shell.runChecked(StashParser::arguments());
    co_return StashParser::parse(result.stdoutData);
}

QCoro::Task<QList<WorktreeInfo>> GitRepository::worktrees()
{
    const ShellResult result = co_await m_shell.runChecked(WorktreeParser::arguments());
    co_return WorktreeParser::parse(result.stdoutData);
}

QCoro::Task<QList<SubmoduleInfo>> GitRepository::submodules()
{
    const GitShell shell = m_shell;
    const QString gitmodulesPath = QDir(m_path).filePath(QStringLiteral(".gitmodules"));
    // Without a .gitmodules file at the top of m_path, an empty list is returned and git is never
    // run.
    if (!co_await shell.runner()->fileExists(gitmodulesPath))
        co_return QList<SubmoduleInfo>();
    // The file is read through the shell's runner, the same one that runs git; its contents and
    // the status output are parsed together, so both are read first.
    const QByteArray gitmodules = co_await shell.runner()->contents(gitmodulesPath);
    const ShellResult status = co_await shell.runChecked(SubmoduleParser::statusArguments());
    co_return SubmoduleParser::parse(gitmodules, status.stdoutData);
}

}  // namespace pallix
