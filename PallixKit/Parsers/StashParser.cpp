/*
 * Turns the output of "git stash list" into StashEntry records. arguments() asks for NUL-separated
 * records of selector, hash, reflog subject and epoch time. parse() hands each four-field record
 * to stashFromFields, which skips records with no hash, no readable index or no readable date.
 * branchNameOf reads the branch out of the subject and is public as well.
 */
#include "Parsers/StashParser.h"

#include "Parsers/ByteSplitter.h"
#include "Records/GitDate.h"

namespace pallix::StashParser {

namespace {

// N of "stash@{N}".
std::optional<int> stashIndex(QByteArrayView selector)
{
    constexpr QByteArrayView prefix = "stash@{";
    if (!selector.startsWith(prefix) || !selector.endsWith('}'))
        return std::nullopt;
    // "stash@{12}" becomes "12}" after the prefix is sliced off, and "12" after the closing brace
    // is chopped; decimal then reads the number.
    return decimal(selector.sliced(prefix.size()).chopped(1));
}

constexpr qsizetype stashFieldCount = 4;

std::optional<StashEntry> stashFromFields(const ByteFields& fields)
{
    // The hash is checked first, so the index and date are never parsed for a record that would be
    // dropped anyway.
    if (fields[1].isEmpty())
        return std::nullopt;
    const std::optional<int> index = stashIndex(fields[0]);
    std::optional<QDateTime> date = GitDate::parseEpoch(fields[3]);
    if (!index || !date)
        return std::nullopt;
    StashEntry stash;
    stash.id = *index;
    stash.sha = utf8(fields[1]);
    stash.message = utf8(fields[2]);
    stash.date = std::move(*date);
    stash.branchName = branchNameOf(stash.message);
    return stash;
}

}  // namespace

QStringList arguments()
{
    // Records framed as the log's are (see LogParser): -z, a fixed field count.
    return {QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x00%H%x00%gs%x00%at"),
            QStringLiteral("-z"), QStringLiteral("--encoding=UTF-8")};
}

QList<StashEntry> parse(const QByteArray& output)
{
    QList<StashEntry> stashes;
    forEachFixedRecord(output, stashFieldCount, [&](const ByteFields& fields) {
        if (std::optional<StashEntry> stash = stashFromFields(fields))
            stashes.append(std::move(*stash));
    });
    return stashes;
}

std::optional<QString> branchNameOf(const QString& message)
{
    qsizetype start = -1;
    if (message.startsWith(QStringLiteral("WIP on ")))
        start = 7;
    else if (message.startsWith(QStringLiteral("On ")))
        start = 3;
    const qsizetype colon = start < 0 ? -1 : message.indexOf(QLatin1Char(':'), start);
    // This covers both a message with neither prefix (start and colon both -1) and an empty name:
    // in "On : x" the colon sits at 3, which equals start.
    if (colon <= start)
        return std::nullopt;
    // For "WIP on main: 1a2b", start is 7 and the colon is at 11, so four characters, "main", are
    // returned.
    return message.sliced(start, colon - start);
}

}  // namespace pallix::StashParser
