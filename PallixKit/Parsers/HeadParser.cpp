#include "Parsers/HeadParser.h"

#include <QList>

namespace pallix::HeadParser {

bool isObjectName(QByteArrayView text)
{
    if (text.size() != 40 && text.size() != 64)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

bool isFullRefName(const QByteArray& text)
{
    return text.startsWith("refs/") && text.size() > 5;
}

}  // namespace

QStringList arguments(bool withLayout)
{
    QStringList arguments{QStringLiteral("rev-parse")};
    if (withLayout)
        arguments << QStringLiteral("--git-dir") << QStringLiteral("--show-toplevel");
    arguments << QStringLiteral("HEAD") << QStringLiteral("--symbolic-full-name") << QStringLiteral("HEAD")
              << QStringLiteral("@{upstream}");
    return arguments;
}

std::optional<HeadReading> parse(const QByteArray& output, bool withLayout)
{
    if (!output.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = output.first(output.size() - 1).split('\n');
    const qsizetype head = withLayout ? 2 : 0;
    // HEAD's commit and name always; the upstream when there is one.
    if (lines.size() != head + 2 && lines.size() != head + 3)
        return std::nullopt;
    HeadReading reading;
    if (withLayout) {
        // A top level is always absolute; a path broken over two lines shifts
        // a path's piece into the commit's place, which the checks below refuse.
        if (lines[0].isEmpty() || !lines[1].startsWith('/'))
            return std::nullopt;
        reading.gitDirectory = lines[0];
        reading.topLevel = lines[1];
    }
    const QByteArray& sha = lines[head];
    const QByteArray& name = lines[head + 1];
    if (!isObjectName(sha) || (name != "HEAD" && !isFullRefName(name)))
        return std::nullopt;
    reading.sha = QString::fromLatin1(sha);
    reading.symbolicName = QString::fromUtf8(name);
    if (lines.size() == head + 3) {
        // Only a branch has an upstream.
        if (name == "HEAD" || !isFullRefName(lines[head + 2]))
            return std::nullopt;
        reading.upstream = QString::fromUtf8(lines[head + 2]);
    }
    return reading;
}

}  // namespace pallix::HeadParser
