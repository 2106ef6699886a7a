#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace pallix::ConfigParser {

// The repository's own configuration file only ("--local"): one value read,
// written or removed.
QStringList getArguments(const QString& key);
QStringList setArguments(const QString& key, const QString& value);
QStringList unsetArguments(const QString& key);

// One value as git uses it: the repository's, the user's or the system's,
// whichever applies.
QStringList effectiveGetArguments(const QString& key);

// The value git printed for getArguments(): the output less its final newline.
QString parseValue(const QByteArray& output);

// "branch.<name>.<key>" for every branch, with the dots of `key` escaped for
// git's regular expression.
QStringList branchValuesArguments(const QString& key);

// Lines "branch.<name>.<key> value" into branch name to value. Branch names
// may hold dots, so the name is what lies between "branch." and ".<key>";
// git prints the variable name in lower case. A key set without a value
// (a bare boolean) maps to an empty value.
QHash<QString, QString> parseBranchValues(const QByteArray& output, const QString& key);

}  // namespace pallix::ConfigParser
