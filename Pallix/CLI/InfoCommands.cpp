#include "Commands.h"

#include "Git/GitErrorMessage.h"
#include "Git/GitShell.h"
#include "Git/GitVersion.h"
#include "CliServices.h"

#include <QFile>

#include <cstdio>

namespace pallix::cli {

namespace {

class VersionUnreadable : public Error {
public:
    QString description() const override { return QStringLiteral("Could not read the git version."); }
};

}  // namespace

QCoro::Task<int> versionCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const GitShell shell(context.directory(), CliServices::instance().gitRunner());
    const QStringList arguments{QStringLiteral("version")};
    const ShellResult result = co_await shell.runChecked(arguments);
    const std::optional<GitVersion> version = GitVersion::parse(result.stdoutText());
    if (!version)
        throw VersionUnreadable();
    if (context.json())
        context.printJson(QJsonObject{{QStringLiteral("major"), version->major}, {QStringLiteral("minor"), version->minor}});
    else
        context.print(QStringLiteral("git %1.%2").arg(version->major).arg(version->minor));
    co_return 0;
}

QCoro::Task<int> messageCommand(CliContext& context)
{
    const std::optional<QString> command = context.takeOption(QStringLiteral("--command"));
    if (!command)
        throw UsageError(QStringLiteral("message needs --command NAME."));
    context.expectNoMoreArguments();
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Standard input cannot be read."));
    const QString stderrText = QString::fromUtf8(input.readAll());
    const QString message = GitErrorMessage::message(*command, stderrText);
    if (context.json())
        context.printJson(QJsonObject{{QStringLiteral("message"), message}});
    else
        context.print(message);
    co_return 0;
}

}  // namespace pallix::cli
