// The repository's own configuration.
#include "Repository/ConfigCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"

namespace pallix {

namespace {

// Exit 5: the key was not set.
constexpr int configKeyNotSet = 5;

}  // namespace

QCoro::Task<std::optional<QString>> ConfigCommands::configValue(QString key)
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().run(ConfigParser::getArguments(key));
    // Any failed run reads as no value, so an unset key and a failing git both come back empty
    // rather than throwing.
    if (!result.succeeded())
        co_return std::nullopt;
    co_return ConfigParser::parseValue(result.stdoutData);
}

QCoro::Task<std::optional<QString>> ConfigCommands::effectiveConfigValue(QString key)
{
    const auto alive = keepAlive();
    // Fails quietly in the same way as configValue; only the arguments differ, built by
    // ConfigParser.
    const ShellResult result = co_await shell().run(ConfigParser::effectiveGetArguments(key));
    if (!result.succeeded())
        co_return std::nullopt;
    co_return ConfigParser::parseValue(result.stdoutData);
}

QCoro::Task<void> ConfigCommands::setConfigValue(QString key, QString value)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("setConfigValue"));
    qCInfo(lcGitRepository, "Setting %s in %s", qUtf8Printable(key), logName().constData());
    co_await shell().runChecked(ConfigParser::setArguments(key, value));
}

QCoro::Task<void> ConfigCommands::unsetConfigValue(QString key)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("unsetConfigValue"));
    qCInfo(lcGitRepository, "Unsetting %s in %s", qUtf8Printable(key), logName().constData());
    const QStringList arguments = ConfigParser::unsetArguments(key);
    const ShellResult result = co_await shell().run(arguments);
    // Unsetting a key that is not set (exit 5) counts as done, so a second call succeeds too; any
    // other failure is thrown as git's failure for the command word arguments.first().
    if (!result.succeeded() && result.exitCode != configKeyNotSet)
        throw GitShell::failureFor(arguments.first(), result);
}

QCoro::Task<QHash<QString, QString>> ConfigCommands::branchConfigValues(QString key)
{
    const auto alive = keepAlive();
    const QStringList arguments = ConfigParser::branchValuesArguments(key);
    // run, not runChecked: the exit status is examined below, since exit 1 with no output only
    // means nothing matched.
    const ShellResult result = co_await shell().run(arguments);
    // Exit 1: no branch has the key.
    if (result.exitCode == 1 && result.stdoutData.isEmpty())
        co_return QHash<QString, QString>();
    // Exit 1 with output, or any other non-zero exit, is a real failure and is thrown.
    if (!result.succeeded())
        throw GitShell::failureFor(arguments.first(), result);
    co_return ConfigParser::parseBranchValues(result.stdoutData, key);
}

QCoro::Task<bool> ConfigCommands::isSigningConfigured()
{
    const auto alive = keepAlive();
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("commit.gpgsign")};
    const ShellResult result = co_await shell().run(arguments);
    // Only the text true, in any letter case and with surrounding whitespace trimmed, counts; any
    // other value, or an unset key, gives false.
    co_return result.succeeded() && result.stdoutText().trimmed().toLower() == QLatin1String("true");
}

}  // namespace pallix
