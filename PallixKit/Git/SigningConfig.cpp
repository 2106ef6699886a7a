#include "Git/SigningConfig.h"

namespace pallix {

namespace {

// An unset key makes git exit non-zero: no value.
QCoro::Task<std::optional<QString>> configValue(GitShell shell, QString key)
{
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--get"), key};
    const ShellResult result = co_await shell.run(arguments);
    if (!result.succeeded())
        co_return std::nullopt;
    QString value = result.stdoutText();
    if (value.endsWith(QLatin1Char('\n')))
        value.chop(1);
    co_return value;
}

}  // namespace

QString SigningConfig::programKey(const QString& format)
{
    if (format == QLatin1String("ssh"))
        return QStringLiteral("gpg.ssh.program");
    if (format == QLatin1String("x509"))
        return QStringLiteral("gpg.x509.program");
    return QStringLiteral("gpg.program");
}

QCoro::Task<SigningConfig> SigningConfig::load(GitShell shell)
{
    SigningConfig config;
    const std::optional<QString> format = co_await configValue(shell, QStringLiteral("gpg.format"));
    if (format && !format->isEmpty())
        config.format = *format;
    config.signingKey = co_await configValue(shell, QStringLiteral("user.signingkey"));
    config.signsCommits = co_await configValue(shell, QStringLiteral("commit.gpgsign")) == QStringLiteral("true");
    config.signsTags = co_await configValue(shell, QStringLiteral("tag.gpgsign")) == QStringLiteral("true");
    config.program = co_await configValue(shell, programKey(config.format));
    config.allowedSignersFile = co_await configValue(shell, QStringLiteral("gpg.ssh.allowedSignersFile"));
    co_return config;
}

}  // namespace pallix
