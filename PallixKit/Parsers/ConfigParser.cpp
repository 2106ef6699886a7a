#include "Parsers/ConfigParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::ConfigParser {

namespace {

const QString config = QStringLiteral("config");
const QString local = QStringLiteral("--local");

// git config takes options up to its first other argument: a key such as
// "--remove-section" would be read as one (and "config set --unset user.name"
// would unset a setting), so such a key comes after "--", where git judges it
// as a key. Every other key stands right where it is.
QStringList withKey(QStringList arguments, const QString& key)
{
    if (key.startsWith(QLatin1Char('-')))
        arguments.append(QStringLiteral("--"));
    arguments.append(key);
    return arguments;
}

}  // namespace

QStringList getArguments(const QString& key)
{
    return withKey({config, local, QStringLiteral("--get")}, key);
}

QStringList effectiveGetArguments(const QString& key)
{
    return withKey({config, QStringLiteral("--get")}, key);
}

QStringList setArguments(const QString& key, const QString& value)
{
    return withKey({config, local}, key) << value;
}

QStringList unsetArguments(const QString& key)
{
    return withKey({config, local, QStringLiteral("--unset")}, key);
}

QString parseValue(const QByteArray& output)
{
    QByteArrayView value(output);
    if (value.endsWith('\n'))
        value.chop(1);
    return utf8(value);
}

QStringList branchValuesArguments(const QString& key)
{
    QString escaped = key;
    escaped.replace(QLatin1Char('.'), QStringLiteral("\\."));
    return {config, local, QStringLiteral("--get-regexp"), QStringLiteral("^branch\\..*\\.") + escaped + QLatin1Char('$')};
}

QHash<QString, QString> parseBranchValues(const QByteArray& output, const QString& key)
{
    const QString prefix = QStringLiteral("branch.");
    const QString suffix = QLatin1Char('.') + key;
    QHash<QString, QString> values;
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        const qsizetype space = line.indexOf(' ');
        const QString variable = utf8(space < 0 ? line : line.first(space));
        if (!variable.startsWith(prefix) || !variable.endsWith(suffix, Qt::CaseInsensitive)
            || variable.size() <= prefix.size() + suffix.size())
            continue;
        const QString branch = variable.mid(prefix.size(), variable.size() - prefix.size() - suffix.size());
        values.insert(branch, space < 0 ? QString() : utf8(line.sliced(space + 1)));
    }
    return values;
}

}  // namespace pallix::ConfigParser
