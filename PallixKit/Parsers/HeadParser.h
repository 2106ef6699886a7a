#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix::HeadParser {

// What one `git rev-parse` tells about HEAD, and optionally about where the
// repository is. The layout is printed as given by git: the git directory may
// be relative to the folder git ran in.
struct HeadReading {
    QByteArray gitDirectory;  // with the layout only
    QByteArray topLevel;  // with the layout only
    QString sha;
    QString symbolicName;  // "refs/heads/main", or "HEAD" when detached
    std::optional<QString> upstream;  // full ref name
};

// A full hexadecimal object name (SHA-1 or SHA-256).
bool isObjectName(QByteArrayView text);

// One process instead of a call each for the layout, HEAD's commit, its
// branch and the upstream. git prints the values in order and stops at the
// first it cannot resolve: on a detached HEAD or a branch without upstream
// the last line is missing.
QStringList arguments(bool withLayout);

// None where the output does not have the expected shape: an unborn branch
// (HEAD does not resolve), a bare repository (no top level) or a path
// holding a line break. The caller then asks for each value alone.
std::optional<HeadReading> parse(const QByteArray& output, bool withLayout);

}  // namespace pallix::HeadParser
