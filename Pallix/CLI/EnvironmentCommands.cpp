// Commands for the variables and signing settings Pallix gives git.
#include "CliServices.h"
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "Git/GitEnvironment.h"
#include "Git/GitShell.h"
#include "Git/SigningConfig.h"
#include "Git/SigningTest.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace pallix::cli {

namespace {

// Secrets are for git's eyes only.
QString shownValue(const QString& name, const QString& value)
{
    // The pattern is static, so it is compiled once. It must match the whole name:
    // PALLIX_CREDENTIAL_3_SECRET is masked, while PALLIX_CREDENTIAL_X_SECRET and any other name
    // are shown as they are.
    static const QRegularExpression secret(QStringLiteral("^PALLIX_CREDENTIAL_[0-9]+_SECRET$"));
    return secret.match(name).hasMatch() ? QStringLiteral("********") : value;
}

QString absolutePath(const CliContext& context, const QString& path)
{
    // Relative paths resolve against the context's directory, not the process's, and cleanPath
    // folds "..": from /work, "../repo" gives /repo.
    return QDir::cleanPath(QDir(context.directory()).absoluteFilePath(path));
}

GitEnvironment::Scope scopeOf(CliContext& context)
{
    // Consumes --repo and its value from the arguments; without it, the global list is used.
    const std::optional<QString> repository = context.takeOption(QStringLiteral("--repo"));
    return repository ? GitEnvironment::Scope::repository(absolutePath(context, *repository))
                      : GitEnvironment::Scope::global();
}

void printVariables(CliContext& context, const QList<EnvironmentVariable>& variables)
{
    if (context.json()) {
        QJsonArray array;
        for (const EnvironmentVariable& variable : variables)
            array.append(QJsonObject{{QStringLiteral("id"), variable.id.toString(QUuid::WithoutBraces).toUpper()},
                                     {QStringLiteral("name"), variable.name},
                                     {QStringLiteral("value"), variable.value}});
        context.printJson(array);
        return;
    }
    QStringList lines;
    for (const EnvironmentVariable& variable : variables)
        lines.append(variable.name + QLatin1Char('=') + variable.value);
    if (!lines.isEmpty())
        context.print(lines.join(QLatin1Char('\n')));
}

}  // namespace

QCoro::Task<int> envCommand(CliContext& context)
{
    const QString path = absolutePath(context, context.takePositional().value_or(QStringLiteral(".")));
    context.expectNoMoreArguments();
    GitInvocation invocation;
    invocation.workingDirectory = path;
    // base is the environment the runner builds for a git child in that directory. Only the keys
    // of the map that forDirectory returns for it are printed.
    const Environment base =
        LocalGitRunner::childEnvironment(LocalGitRunner::currentProcessEnvironment(), invocation, {});
    const Environment added = CliServices::instance().environment().forDirectory(path, base);

    QStringList names = added.keys();
    // The names are sorted, so the output order does not depend on the map's order.
    names.sort();
    if (context.json()) {
        QJsonObject object;
        for (const QString& name : std::as_const(names))
            object.insert(name, shownValue(name, added.value(name)));
        context.printJson(object);
    } else {
        QStringList lines;
        for (const QString& name : std::as_const(names))
            lines.append(name + QLatin1Char('=') + shownValue(name, added.value(name)));
        if (!lines.isEmpty())
            context.print(lines.join(QLatin1Char('\n')));
    }
    co_return 0;
}

QCoro::Task<int> envVarsCommand(CliContext& context)
{
    // The option first: its value would otherwise be taken for the action.
    const GitEnvironment::Scope scope = scopeOf(context);
    // The action may be absent; an absent or unknown action falls through to the usage error at
    // the end.
    const std::optional<QString> action = context.takePositional();
    Defaults& defaults = CliServices::instance().defaults();
    // The list is loaded before dispatch, since list prints it while set and unset edit it and
    // save it whole.
    QList<EnvironmentVariable> variables = GitEnvironment::load(scope, defaults);

    if (action == QLatin1String("list")) {
        context.expectNoMoreArguments();
        printVariables(context, variables);
        co_return 0;
    }
    // The name is taken before the action is checked, so "set" or "unset" without a name also
    // reaches the usage error.
    const std::optional<QString> name = context.takePositional();
    if (action == QLatin1String("set") && name) {
        // Whatever follows the name is its value, "-R" included.
        const std::optional<QString> value = context.takeNext();
        context.expectNoMoreArguments();
        if (!value)
            throw usageError("env-vars set NAME VALUE [--repo PATH]");
        // The fresh id is used only when the name is new. Setting an existing name keeps that
        // entry and its id and replaces only the value, so names do not repeat.
        EnvironmentVariable variable{QUuid::createUuid(), *name, *value};
        if (!variable.hasValidName())
            throw UsageError(QStringLiteral("'") + *name + QStringLiteral("' is not a valid variable name."));
        const auto existing = std::find_if(variables.begin(), variables.end(),
                                           [&](const EnvironmentVariable& v) { return v.name == *name; });
        if (existing != variables.end())
            existing->value = *value;
        else
            variables.append(variable);
        GitEnvironment::save(variables, scope, defaults);
        co_return 0;
    }
    if (action == QLatin1String("unset") && name) {
        context.expectNoMoreArguments();
        // removeIf drops every entry with that name and returns how many it dropped; zero means
        // the name was not there, and then nothing is saved.
        if (variables.removeIf([&](const EnvironmentVariable& v) { return v.name == *name; }) == 0)
            throw CliError(QStringLiteral("No variable named '") + *name + QStringLiteral("'."));
        GitEnvironment::save(variables, scope, defaults);
        co_return 0;
    }
    throw usageError("env-vars list|set NAME VALUE|unset NAME [--repo PATH]");
}

QCoro::Task<int> signingConfigCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const GitShell shell(context.directory(), CliServices::instance().gitRunner());
    const SigningConfig config = co_await SigningConfig::load(shell);
    // The three optional settings are added only when present, so when unset they are missing from
    // the output rather than empty.
    QJsonObject object{{QStringLiteral("format"), config.format},
                       {QStringLiteral("signsCommits"), config.signsCommits},
                       {QStringLiteral("signsTags"), config.signsTags}};
    if (config.signingKey)
        object.insert(QStringLiteral("signingKey"), *config.signingKey);
    if (config.program)
        object.insert(QStringLiteral("program"), *config.program);
    if (config.allowedSignersFile)
        object.insert(QStringLiteral("allowedSignersFile"), *config.allowedSignersFile);
    if (context.json()) {
        context.printJson(object);
        co_return 0;
    }
    QStringList lines;
    // QJsonObject keeps its keys sorted, so the text lines come out alphabetically, e.g. format
    // before signsCommits. Booleans print as true or false through QVariant.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value().toVariant().toString());
    context.print(lines.join(QLatin1Char('\n')));
    co_return 0;
}

QCoro::Task<int> signingTestCommand(CliContext& context)
{
    context.expectNoMoreArguments();
    const GitShell shell(context.directory(), CliServices::instance().gitRunner());
    // No extra environment is passed to the test.
    const QString verdict = co_await SigningTest::run(shell, Environment());
    printDone(context, verdict, {{QStringLiteral("verdict"), verdict}});
    co_return 0;
}

}  // namespace pallix::cli
