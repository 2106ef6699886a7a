#pragma once

#include "Core/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace pallix::cli {

// A failure of pallix-cli itself, with the sentence it prints; exits 1.
class CliError : public Error {
public:
    explicit CliError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }

private:
    QString m_message;
};

// A command used the wrong way; exits 2.
class UsageError : public CliError {
public:
    using CliError::CliError;
};

// What a command gets: the folder to work in, the output mode and its own
// arguments, which it takes apart with the helpers below.
class CliContext {
public:
    CliContext(QString directory, bool json, QStringList arguments);

    const QString& directory() const { return m_directory; }
    bool json() const { return m_json; }

    // Removes "--name VALUE" (or "--name=VALUE") from the arguments.
    std::optional<QString> takeOption(const QString& name);
    std::optional<int> takeIntOption(const QString& name);
    // The next positional argument as a number of 0 or more; `what` names it
    // in the usage error for anything else.
    std::optional<int> takeIntPositional(const QString& what);
    bool takeFlag(const QString& name);
    // The next positional argument, if any.
    std::optional<QString> takePositional();
    // The next argument as it is, even one that starts with "-" (a value such
    // as "-R"); a "--" before it is skipped.
    std::optional<QString> takeNext();
    // Every positional argument left, perhaps none.
    QStringList takePositionals();
    // Fails with a usage error when arguments are left over.
    void expectNoMoreArguments() const;

    void print(const QString& text);
    // Text already encoded, printed as it is, with a line break at the end.
    void print(QByteArray bytes);
    void printJson(const QJsonObject& object);
    void printJson(const QJsonArray& array);
    // The bytes as they are (a patch of a file that is not UTF-8 must still apply).
    void printBytes(const QByteArray& bytes);
    // Prints `pending` and empties it, keeping its buffer, once it has grown
    // large: long output is written in pieces as it is made, so that it never
    // exists whole.
    void printIfLarge(QByteArray& pending);

private:
    qsizetype optionsEnd() const;

    QString m_directory;
    bool m_json;
    QStringList m_arguments;
};

// Everything on standard input; a usage error when it cannot be read.
QByteArray readStandardInput();

}  // namespace pallix::cli
