#pragma once

#include "CliContext.h"

#include <QJsonObject>
#include <QJsonValue>

#include <QCoro/QCoroTask>

#include <initializer_list>
#include <utility>

// Small pieces shared by the commands: arguments, usage errors, confirmations
// and sub-command tables.
namespace pallix::cli {

// "usage: pallix-cli <usage>", exiting 2.
inline UsageError usageError(const char* usage)
{
    return UsageError(QStringLiteral("usage: pallix-cli ") + QString::fromLatin1(usage));
}

// The next positional argument, or a usage error naming the command's usage.
inline QString requireArgument(CliContext& context, const char* usage)
{
    const std::optional<QString> value = context.takePositional();
    if (!value)
        throw usageError(usage);
    return *value;
}

// Every positional argument left (paths after the options), at least one.
inline QStringList requireArguments(CliContext& context, const char* usage)
{
    QStringList values{requireArgument(context, usage)};
    values.append(context.takePositionals());
    return values;
}

// What a command prints when it has one thing to say: a short sentence, or
// with --json the object.
inline void printDone(CliContext& context, const QString& text, const QJsonObject& object)
{
    if (context.json())
        context.printJson(object);
    else
        context.print(text);
}

// The --json object of a change: {"operation": name} and the given fields.
inline QJsonObject operation(const char* name, std::initializer_list<std::pair<const char*, QJsonValue>> fields = {})
{
    QJsonObject object{{QStringLiteral("operation"), QString::fromLatin1(name)}};
    for (const auto& [key, value] : fields)
        object.insert(QString::fromLatin1(key), value);
    return object;
}

// A command made of sub-commands ("branch create", "branch delete"...).
struct SubCommand {
    const char* name;
    QCoro::Task<int> (*run)(CliContext& context);
};

template <size_t Count>
QCoro::Task<int> runSubCommand(CliContext& context, const SubCommand (&table)[Count], const char* usage)
{
    const QString name = requireArgument(context, usage);
    for (const SubCommand& entry : table) {
        if (name == QLatin1String(entry.name))
            return entry.run(context);
    }
    throw usageError(usage);
}

}  // namespace pallix::cli
