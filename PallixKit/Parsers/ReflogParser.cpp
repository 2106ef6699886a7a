#include "Parsers/ReflogParser.h"

#include "Parsers/ByteSplitter.h"
#include "Records/GitDate.h"

namespace pallix::ReflogParser {

namespace {

constexpr qsizetype shaLength = 40;

QString firstParentOrZeros(QByteArrayView parents)
{
    const qsizetype space = parents.indexOf(' ');
    const QByteArrayView first = space < 0 ? parents : parents.first(space);
    if (first.isEmpty())
        return QString(shaLength, QLatin1Char('0'));
    return utf8(first);
}

std::optional<ReflogEntry> entryFromFields(const ByteFields& fields, int position)
{
    if (fields.size() < 6 || fields[0].size() != shaLength)
        return std::nullopt;
    std::optional<QDateTime> date = GitDate::parseBytes(fields[5]);
    if (!date)
        return std::nullopt;
    return ReflogEntry {position,          firstParentOrZeros(fields[1].trimmed()),
                        utf8(fields[0]),   utf8(fields[3]),
                        utf8(fields[4]),   std::move(*date),
                        utf8(fields[2])};
}

}  // namespace

QStringList arguments(int maxCount)
{
    return {QStringLiteral("reflog"), QStringLiteral("--format=%H%x00%P%x00%gs%x00%cn%x00%ce%x00%aI%x00%x01"),
            QStringLiteral("-%1").arg(maxCount)};
}

QList<ReflogEntry> parse(const QByteArray& output)
{
    QList<ReflogEntry> entries;
    ByteSplitter records(output, '\x01');
    QByteArrayView record;
    int position = 0;
    while (records.next(record)) {
        record = trimNewlines(record);
        if (record.isEmpty())
            continue;
        if (std::optional<ReflogEntry> entry = entryFromFields(splitFields(record, '\0'), position))
            entries.append(std::move(*entry));
        ++position;
    }
    return entries;
}

}  // namespace pallix::ReflogParser
