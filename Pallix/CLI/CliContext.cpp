/*
 * Takes apart one command's argument list by removing each word a helper consumes, so whatever is
 * left at the end is what expectNoMoreArguments reports. Options and flags are sought only before
 * the first "--"; positionals come from either side of it, with words after "--" taken as they are
 * even when they start with "-". Commands should take options before positionals, since
 * takePositional would otherwise take an option's value. Output goes to stdout as raw bytes and is
 * flushed after each write.
 */
#include "CliContext.h"

#include <QFile>
#include "JsonText.h"
#include "Core/LosslessUtf8.h"

#include <QJsonDocument>

#include <cstdio>

namespace pallix::cli {

CliContext::CliContext(QString directory, bool json, QStringList arguments)
    : m_directory(std::move(directory)), m_json(json), m_arguments(std::move(arguments))
{
}

std::optional<QString> CliContext::takeOption(const QString& name)
{
    // Only the first occurrence is taken. "--max 5" removes both words and "--max=5" removes one,
    // both giving "5"; a trailing "--max" with nothing after it is a usage error.
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < optionsEnd(); ++i) {
        if (m_arguments[i] == name) {
            if (i + 1 >= m_arguments.size())
                throw UsageError(name + QStringLiteral(" needs a value."));
            const QString value = m_arguments[i + 1];
            m_arguments.remove(i, 2);
            return value;
        }
        if (m_arguments[i].startsWith(prefix))
            return m_arguments.takeAt(i).mid(prefix.size());
    }
    return std::nullopt;
}

namespace {

// A count or index given on the command line: a whole number, 0 or more.
std::optional<int> countFrom(const std::optional<QString>& text, const QString& what)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < 0)
        throw UsageError(what + QStringLiteral(" needs a number, not '") + *text + QStringLiteral("'."));
    return value;
}

}  // namespace

std::optional<int> CliContext::takeIntOption(const QString& name)
{
    return countFrom(takeOption(name), name);
}

std::optional<int> CliContext::takeIntPositional(const QString& what)
{
    return countFrom(takePositional(), what);
}

bool CliContext::takeFlag(const QString& name)
{
    bool found = false;
    // Scans from the end so that a removal never shifts an index not yet visited. Every copy is
    // removed: "--all --all" gives true and leaves neither word.
    for (qsizetype i = optionsEnd() - 1; i >= 0; --i) {
        if (m_arguments[i] == name) {
            m_arguments.removeAt(i);
            found = true;
        }
    }
    return found;
}

// Words after "--" are names, never options: "stage -- --all" stages a file.
qsizetype CliContext::optionsEnd() const
{
    // The index of the first "--", or the list's size when there is none.
    const qsizetype separator = m_arguments.indexOf(QStringLiteral("--"));
    return separator < 0 ? m_arguments.size() : separator;
}

std::optional<QString> CliContext::takePositional()
{
    // Before "--", the first word not starting with "-" is taken; words starting with "-" stay for
    // expectNoMoreArguments to report. At "--" the word after it is taken, and "--" itself is
    // dropped once nothing follows it. For example, ["--","a","b"] gives "a" and leaves
    // ["--","b"], then gives "b" and leaves [].
    for (qsizetype i = 0; i < m_arguments.size(); ++i) {
        if (m_arguments[i] == QLatin1String("--")) {
            if (i + 1 < m_arguments.size()) {
                const QString value = m_arguments[i + 1];
                m_arguments.remove(i + 1);
                if (i + 1 >= m_arguments.size())
                    m_arguments.remove(i);
                return value;
            }
            return std::nullopt;
        }
        if (!m_arguments[i].startsWith(QLatin1Char('-')))
            return m_arguments.takeAt(i);
    }
    return std::nullopt;
}

std::optional<QString> CliContext::takeNext()
{
    // Only a "--" at the very front is skipped; the word after it is returned even when it starts
    // with "-".
    if (!m_arguments.isEmpty() && m_arguments.first() == QLatin1String("--"))
        m_arguments.removeFirst();
    if (m_arguments.isEmpty())
        return std::nullopt;
    return m_arguments.takeFirst();
}

QStringList CliContext::takePositionals()
{
    QStringList values;
    while (const std::optional<QString> value = takePositional())
        values.append(*value);
    return values;
}

void CliContext::expectNoMoreArguments() const
{
    if (!m_arguments.isEmpty())
        throw UsageError(QStringLiteral("Unexpected argument '") + m_arguments.first() + QStringLiteral("'."));
}

void CliContext::print(const QString& text)
{
    // Bytes of names that were not UTF-8 go out as git gave them.
    print(LosslessUtf8::encode(text));
}

void CliContext::print(QByteArray bytes)
{
    // Adds a line break only when one is missing, so text that already ends in "\n" is not given a
    // blank line.
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    printBytes(bytes);
}

void CliContext::printJson(const QJsonObject& object)
{
    printBytes(JsonText::compact(object) + '\n');
}

void CliContext::printJson(const QJsonArray& array)
{
    printBytes(JsonText::compact(array) + '\n');
}

void CliContext::printBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CliContext::printIfLarge(QByteArray& pending)
{
    // Large enough that writing costs little per record, small enough that
    // memory stays flat however long the output is.
    constexpr qsizetype pieceSize = 256 * 1024;
    // 256 KiB; below this nothing is written. The caller must print whatever is still pending
    // after its last record.
    if (pending.size() < pieceSize)
        return;
    printBytes(pending);
    pending.resize(0);  // keeps the buffer for what follows
}

QByteArray readStandardInput()
{
    QFile input;
    // QFile wraps the already open stdin stream; readAll blocks until end of input.
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Standard input cannot be read."));
    return input.readAll();
}

}  // namespace pallix::cli
