// Linked worktrees.
#include "Repository/WorktreeCommands.h"

#include "Core/Logging.h"
#include "Parsers/AttributeParser.h"
#include "Parsers/StashParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Parsers/WorktreeParser.h"

#include <QDir>

namespace pallix {

namespace {

// Encodes text as UTF-8 so it can be passed to a "%s" log format.
QByteArray printable(const QString& text)
{
    return text.toUtf8();
}

}  // namespace

QCoro::Task<QList<WorktreeInfo>> WorktreeCommands::worktrees()
{
    const auto alive = keepAlive();
    // The parser supplies both the git arguments and the reading of its output, so the two stay
    // matched.
    const ShellResult result = co_await shell().runChecked(WorktreeParser::arguments());
    co_return WorktreeParser::parse(result.stdoutData);
}

QCoro::Task<void> WorktreeCommands::removeWorktree(QString path, bool force)
{
    const auto alive = keepAlive();
    // Held for the whole coroutine, so the write ends however the removal ends, and counts as
    // failed if an exception is leaving.
    const WriteScope write = beginWrite(QStringLiteral("removeWorktree"));
    const QByteArray name = logName();
    qCInfo(lcGitRepository, "Removing worktree '%s' in %s", printable(path).constData(), name.constData());
    const GitShell shell = context().shell;
    QStringList remove{QStringLiteral("worktree"), QStringLiteral("remove")};
    // With "--force", git also removes a worktree that has uncommitted changes or untracked files.
    if (force)
        remove << QStringLiteral("--force");
    remove << path;
    co_await shell.runChecked(remove);
    // Pruning after the removal clears git's records of worktrees whose folders no longer exist.
    const QStringList prune{QStringLiteral("worktree"), QStringLiteral("prune")};
    co_await shell.runChecked(prune);
    qCInfo(lcGitRepository, "Worktree removed in %s", name.constData());
}

}  // namespace pallix
