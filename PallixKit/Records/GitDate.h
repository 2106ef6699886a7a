#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pallix {

// Dates as git prints them with %aI, %cI and :iso-strict:
// "2024-03-01T12:34:56+01:00", optionally with fractional seconds, or "Z".
// Anything looser is rejected, so a misplaced field never turns into a date.
// Git stores any year and any offset of up to 99:59 (objects made by other
// tools do have them), so years of five digits and offsets beyond a day are
// read as well.
struct GitDate {
    // The point in time in UTC; absent for empty or malformed text.
    static std::optional<QDateTime> parse(const QString& text);

    // The same for undecoded output, which spares the parsers a QString per date.
    static std::optional<QDateTime> parseBytes(QByteArrayView text);

    // Seconds since 1970 as %at, %ct and :unix print them: what git stores,
    // whatever the year or offset, so the parsers read dates this way.
    static std::optional<QDateTime> parseEpoch(QByteArrayView text);
};

}  // namespace pallix
