#include "Git/GitEnvironment.h"

#include "Git/OnePassword.h"

#include <QRegularExpression>

namespace pallix {

namespace {

const QString configCount = QStringLiteral("GIT_CONFIG_COUNT");

// An optional sign and decimal digits; anything else counts as no entries.
// Git rejects a negative count, so one never moves our entries below 0.
int existingConfigCount(const Environment& base)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = base.value(configCount);
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

}  // namespace

QString GitEnvironment::useAgentKey()
{
    return Defaults::moduleKey(QStringLiteral("useOnePasswordSSHAgent"));
}

QString GitEnvironment::useSigningKey()
{
    return Defaults::moduleKey(QStringLiteral("useOnePasswordSSHSigning"));
}

QString GitEnvironment::storageKey(const Scope& scope)
{
    const QString key = Defaults::moduleKey(QStringLiteral("gitEnvironmentVariables"));
    return scope.repositoryPath ? key + QLatin1Char('.') + *scope.repositoryPath : key;
}

QList<EnvironmentVariable> GitEnvironment::load(const Scope& scope, const Defaults& defaults)
{
    const std::optional<QByteArray> stored = defaults.dataValue(storageKey(scope));
    if (!stored)
        return {};
    return EnvironmentVariable::decodeList(*stored).value_or(QList<EnvironmentVariable>());
}

void GitEnvironment::save(const QList<EnvironmentVariable>& variables, const Scope& scope, Defaults& defaults)
{
    defaults.setValue(storageKey(scope), EnvironmentVariable::encodeList(variables));
}

Environment GitEnvironment::injectConfiguration(const QMap<QString, QString>& configuration, const Environment& base)
{
    const int start = existingConfigCount(base);
    Environment injected;
    int index = start;
    // QMap iterates in ascending key order.
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it, ++index) {
        injected.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(index), it.key());
        injected.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(index), it.value());
    }
    injected.insert(configCount, QString::number(index));
    return injected;
}

Environment GitEnvironment::environment(const std::optional<QString>& repositoryPath, const Environment& base,
                                        const Defaults& defaults, const QString& homeDirectory)
{
    Environment result;
    if (defaults.boolValue(useAgentKey(), false))
        result.insert(QStringLiteral("SSH_AUTH_SOCK"), OnePassword::agentSocketPath(homeDirectory));
    if (defaults.boolValue(useSigningKey(), false)) {
        const QMap<QString, QString> signing = {
            {QStringLiteral("gpg.format"), QStringLiteral("ssh")},
            {QStringLiteral("gpg.ssh.program"), OnePassword::sshSignProgram()},
        };
        layEnvironment(result, injectConfiguration(signing, base));
    }
    QList<Scope> scopes{Scope::global()};
    if (repositoryPath)
        scopes.append(Scope::repository(*repositoryPath));
    for (const Scope& scope : std::as_const(scopes)) {
        const QList<EnvironmentVariable> variables = load(scope, defaults);
        for (const EnvironmentVariable& variable : variables) {
            if (variable.hasValidName())
                result.insert(variable.name, variable.value);
        }
    }
    return result;
}

}  // namespace pallix
