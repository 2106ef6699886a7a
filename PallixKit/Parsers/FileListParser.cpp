#include "Parsers/FileListParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::FileListParser {

QStringList trackedArguments()
{
    // -z: without it git C-quotes paths holding tabs, quotes, newlines or
    // non-ASCII bytes ("\303\251.txt"), and a newline would split a path.
    return {QStringLiteral("ls-files"), QStringLiteral("-z")};
}

QStringList untrackedArguments()
{
    return {QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--exclude-standard"),
            QStringLiteral("-z")};
}

QStringList parse(const QByteArray& output)
{
    QStringList paths;
    ByteSplitter splitter(output, '\0');
    QByteArrayView path;
    QByteArrayView previous;
    while (splitter.next(path)) {
        // A conflicted file is listed once per index stage, always adjacent.
        if (path.isEmpty() || path == previous)
            continue;
        paths.append(utf8(path));
        previous = path;
    }
    return paths;
}

}  // namespace pallix::FileListParser
