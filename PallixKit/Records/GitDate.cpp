/*
 * Parses git's strict ISO 8601 dates and its epoch seconds into UTC QDateTime values. One template
 * parser serves both QStringView and QByteArrayView through the two code() overloads, so decoded
 * text and raw bytes pass the same checks. parse and parseBytes trim whitespace and call
 * parseTrimmed. parseTrimmed checks the separators at fixed positions, shifted by any extra year
 * digits, then reads the fields, an optional fraction and the zone, and converts the result to
 * UTC. parseEpoch reads signed decimal seconds directly.
 */
#include "Records/GitDate.h"

#include <QDate>
#include <QStringView>
#include <QTime>

namespace pallix {

namespace {

// Unsigned widening lets a byte and a QChar be compared against ASCII the same way.
int code(char c) { return static_cast<unsigned char>(c); }
int code(QChar c) { return c.unicode(); }

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
template <typename Text>
int digits(Text text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // There is no bounds check: callers must have made sure that pos + count lies within the
        // text.
        const int c = code(text[pos + i]);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

template <typename Text>
bool hasAt(Text text, qsizetype pos, char expected)
{
    // A position past the end simply fails, so callers may probe beyond the text.
    return pos < text.size() && code(text[pos]) == expected;
}

// "Z", "+HH:MM" or "-HH:MM" from `pos` to the end; the offset in seconds east of UTC.
template <typename Text>
std::optional<int> zoneOffset(Text text, qsizetype pos)
{
    const qsizetype rest = text.size() - pos;
    if (rest == 1 && hasAt(text, pos, 'Z'))
        return 0;
    // Anything but a lone "Z" must be exactly six characters, like "+01:00", and nothing may
    // follow the zone.
    if (rest != 6 || !hasAt(text, pos + 3, ':'))
        return std::nullopt;
    const int sign = hasAt(text, pos, '+') ? 1 : hasAt(text, pos, '-') ? -1 : 0;
    const int hours = digits(text, pos + 1, 2);
    const int minutes = digits(text, pos + 4, 2);
    // Hours are not capped, so offsets up to 99:59 pass; "+01:30" gives 5400 and "-05:00" gives
    // -18000.
    if (sign == 0 || hours < 0 || minutes < 0 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

// The digits of the year before the first "-": four, or more after year 9999.
template <typename Text>
qsizetype yearLength(Text text)
{
    qsizetype length = 0;
    // Stops at nine digits so the year still fits an int; "12345-..." gives 5, and "202-..." gives
    // 0, which makes the caller reject the text.
    while (length < text.size() && length < 9 && digits(text, length, 1) >= 0)
        ++length;
    return length >= 4 ? length : 0;
}

template <typename Text>
std::optional<QDateTime> parseTrimmed(Text text)
{
    // YYYY-MM-DDTHH:MM:SS is 19 characters; at least "Z" must follow.
    const qsizetype y = yearLength(text);
    // extra shifts every later fixed position: a five-digit year gives 1, so the first "-" is
    // expected at 5 instead of 4.
    const qsizetype extra = y - 4;
    if (y == 0 || text.size() < 20 + extra || !hasAt(text, 4 + extra, '-') || !hasAt(text, 7 + extra, '-')
        || !hasAt(text, 10 + extra, 'T') || !hasAt(text, 13 + extra, ':') || !hasAt(text, 16 + extra, ':'))
        return std::nullopt;
    // A field with a non-digit reads as -1, which makes the date invalid; that is checked after
    // the zone.
    const QDate date(digits(text, 0, int(y)), digits(text, 5 + extra, 2), digits(text, 8 + extra, 2));
    const int hour = digits(text, 11 + extra, 2);
    const int minute = digits(text, 14 + extra, 2);
    const int second = digits(text, 17 + extra, 2);

    qsizetype pos = 19 + extra;
    int milliseconds = 0;
    if (hasAt(text, pos, '.')) {
        ++pos;
        const qsizetype fractionStart = pos;
        // scale runs 100, 10, 1, then 0, so only the first three fraction digits count and later
        // ones are consumed: ".1234" gives 123 ms.
        int scale = 100;
        for (int d; pos < text.size() && (d = digits(text, pos, 1)) >= 0; ++pos) {
            milliseconds += d * scale;
            scale /= 10;
        }
        if (pos == fractionStart)
            return std::nullopt;
    }
    // The zone must take up the rest of the text exactly, so trailing junk fails here.
    const std::optional<int> offset = zoneOffset(text, pos);
    if (!offset || !date.isValid() || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // QTime refuses hour 24, minute 60 and second 60, so a leap second is rejected.
    const QTime time(hour, minute, second, milliseconds);
    if (!time.isValid())
        return std::nullopt;
    // Subtracting the offset turns local time into UTC: 12:34:56+01:00 becomes 11:34:56 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
}

}  // namespace

std::optional<QDateTime> GitDate::parse(const QString& text)
{
    return parseTrimmed(QStringView(text).trimmed());
}

std::optional<QDateTime> GitDate::parseBytes(QByteArrayView text)
{
    return parseTrimmed(text.trimmed());
}

std::optional<QDateTime> GitDate::parseEpoch(QByteArrayView text)
{
    text = text.trimmed();
    // A lone "-" leaves an empty number, which the next check rejects.
    const bool negative = !text.isEmpty() && text.front() == '-';
    const QByteArrayView number = negative ? text.sliced(1) : text;
    // Eighteen digits stay far inside qint64, and far beyond any calendar.
    if (number.isEmpty() || number.size() > 18)
        return std::nullopt;
    qint64 seconds = 0;
    for (const char c : number) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    // Seconds that Qt cannot represent give an invalid date, which is reported as absent.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(negative ? -seconds : seconds, Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace pallix
