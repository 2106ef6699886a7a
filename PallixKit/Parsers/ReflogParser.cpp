#include "Parsers/ReflogParser.h"

#include "Parsers/ByteSplitter.h"
#include "Parsers/ObjectID.h"
#include "Records/GitDate.h"

namespace pallix::ReflogParser {

namespace {

// A root commit has no parent; it gets git's null id, which is as long as the
// entry's own id: 40 zeros in a SHA-1 repository, 64 in a SHA-256 one. The id
// says which format the repository uses without asking git.
QString firstParentOrNullID(QByteArrayView parents, const QString& newSHA)
{
    const qsizetype space = parents.indexOf(' ');
    const QByteArrayView first = space < 0 ? parents : parents.first(space);
    if (first.isEmpty())
        return ObjectID::nullLike(newSHA);
    return utf8(first);
}

constexpr qsizetype entryFieldCount = 6;

std::optional<ReflogEntry> entryFromFields(const ByteFields& fields, int position)
{
    if (!ObjectID::isFull(fields[0]))
        return std::nullopt;
    std::optional<QDateTime> date = GitDate::parseEpoch(fields[5]);
    if (!date)
        return std::nullopt;
    QString newSHA = utf8(fields[0]);
    QString oldSHA = firstParentOrNullID(fields[1].trimmed(), newSHA);
    return ReflogEntry {position,        std::move(oldSHA), std::move(newSHA), utf8(fields[3]),
                        utf8(fields[4]), std::move(*date),  utf8(fields[2])};
}

}  // namespace

QStringList arguments(int maxCount)
{
    // Records framed as the log's are (see LogParser): -z, a fixed field count.
    return {QStringLiteral("reflog"), QStringLiteral("--format=%H%x00%P%x00%gs%x00%cn%x00%ce%x00%at"),
            QStringLiteral("-z"), QStringLiteral("--encoding=UTF-8"), QStringLiteral("-%1").arg(maxCount)};
}

QList<ReflogEntry> parse(const QByteArray& output)
{
    QList<ReflogEntry> entries;
    int position = 0;
    forEachFixedRecord(output, entryFieldCount, [&](const ByteFields& fields) {
        if (std::optional<ReflogEntry> entry = entryFromFields(fields, position))
            entries.append(std::move(*entry));
        ++position;
    });
    return entries;
}

}  // namespace pallix::ReflogParser
