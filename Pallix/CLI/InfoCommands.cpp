/*
 * Holds three informational commands. help prints the usage text. version runs `git version` in
 * the command's folder and prints the major and minor numbers parsed from it. message reads a
 * failed git command's stderr from standard input and prints what GitErrorMessage makes of it for
 * the command named with --command.
 */
#include "CliCommand.h"
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "Git/GitErrorMessage.h"
#include "Git/GitShell.h"
#include "Git/GitVersion.h"
#include "CliServices.h"

namespace pallix::cli {

QCoro::Task<int> helpCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    context.print(usageText());
    co_return 0;
}

QCoro::Task<int> versionCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const GitShell shell(context.directory(), CliServices::instance().gitRunner());
    const QStringList arguments{QStringLiteral("version")};
    const ShellResult result = co_await shell.runChecked(arguments);
    const std::optional<GitVersion> version = GitVersion::parse(result.stdoutText());
    // Output that GitVersion cannot parse is reported as an error.
    if (!version)
        throw CliError(QStringLiteral("Could not read the git version."));
    printDone(context, QStringLiteral("git %1.%2").arg(version->major).arg(version->minor),
              {{QStringLiteral("major"), version->major}, {QStringLiteral("minor"), version->minor}});
    co_return 0;
}

QCoro::Task<int> messageCommand(CliContext& context)
{
    const std::optional<QString> command = context.takeOption(QStringLiteral("--command"));
    // --command is taken before the check for extra arguments, so that it is not seen as an
    // unknown argument.
    if (!command)
        throw UsageError(QStringLiteral("message needs --command NAME."));
    context.expectNoMoreArguments();
    const QString stderrText = QString::fromUtf8(readStandardInput());
    const QString message = GitErrorMessage::message(*command, stderrText);
    printDone(context, message, {{QStringLiteral("message"), message}});
    co_return 0;
}

}  // namespace pallix::cli
