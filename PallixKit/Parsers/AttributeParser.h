#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pallix::AttributeParser {

// One path's value of one attribute: "unspecified", "set", "unset" or the
// value text (e.g. "lfs" for filter=lfs).
struct PathAttribute {
    QString path;
    QString attribute;
    QString value;

    bool operator==(const PathAttribute&) const = default;
};

// "check-attr" for one attribute of paths read from standard input.
QStringList checkArguments(const QString& attribute);
// The standard input of checkArguments(): each path followed by a NUL byte.
QByteArray pathsInput(const QStringList& paths);

// The NUL-separated "path, attribute, value" triples of check-attr -z, in
// git's order; an incomplete triple at the end is dropped.
QList<PathAttribute> parse(const QByteArray& output);

}  // namespace pallix::AttributeParser
