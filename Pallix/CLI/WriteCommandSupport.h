#pragma once

#include "CliContext.h"

#include <QJsonObject>

#include <QCoro/QCoroTask>

// Small pieces shared by the commands that change a repository.
namespace pallix::cli {

// The next positional argument, or a usage error naming the command's usage.
inline QString requireArgument(CliContext& context, const char* usage)
{
    const std::optional<QString> value = context.takePositional();
    if (!value)
        throw UsageError(QStringLiteral("usage: pallix-cli ") + QString::fromLatin1(usage));
    return *value;
}

// Every positional argument left (paths after the options), at least one.
inline QStringList requireArguments(CliContext& context, const char* usage)
{
    QStringList values{requireArgument(context, usage)};
    while (const std::optional<QString> value = context.takePositional())
        values.append(*value);
    return values;
}

// What a change prints: a short sentence, or with --json the object.
inline void printDone(CliContext& context, const QString& text, const QJsonObject& object)
{
    if (context.json())
        context.printJson(object);
    else
        context.print(text);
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
    throw UsageError(QStringLiteral("usage: pallix-cli ") + QString::fromLatin1(usage));
}

}  // namespace pallix::cli
