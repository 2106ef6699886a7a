// Working-tree reading: status and file lists.
#include "Repository/GitRepository.h"

#include "Parsers/FileListParser.h"
#include "Parsers/StatusParser.h"
#include "Repository/BackgroundParse.h"

namespace pallix {

QCoro::Task<QList<StatusEntry>> GitRepository::status()
{
    // Runs git with StatusParser's arguments and throws on failure; the output is then parsed
    // through parseInBackground rather than in place.
    const ShellResult result = co_await m_shell.runChecked(StatusParser::arguments());
    co_return co_await parseInBackground(result.stdoutData, &StatusParser::parse);
}

QCoro::Task<bool> GitRepository::hasUncommittedChanges()
{
    const ShellResult result = co_await m_shell.runChecked(StatusParser::dirtyCheckArguments());
    // Only a yes-or-no is needed, so the output is read in place with no background parse.
    co_return StatusParser::isDirty(result.stdoutData);
}

QCoro::Task<QStringList> GitRepository::listTrackedFiles()
{
    const ShellResult result = co_await m_shell.runChecked(FileListParser::trackedArguments());
    // Tracked and untracked lists differ only in their arguments; both outputs go to the same
    // FileListParser::parse.
    co_return co_await parseInBackground(result.stdoutData, &FileListParser::parse);
}

QCoro::Task<QStringList> GitRepository::untrackedFiles()
{
    const ShellResult result = co_await m_shell.runChecked(FileListParser::untrackedArguments());
    co_return co_await parseInBackground(result.stdoutData, &FileListParser::parse);
}

}  // namespace pallix
