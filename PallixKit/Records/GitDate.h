#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pallix {

// Dates as git prints them with %aI, %cI and :iso-strict:
// "2024-03-01T12:34:56+01:00", optionally with fractional seconds, or "Z".
// Anything looser is rejected, so a misplaced field never turns into a date.
struct GitDate {
    // The point in time in UTC; absent for empty or malformed text.
    static std::optional<QDateTime> parse(const QString& text);

    // The same for undecoded output, which spares the parsers a QString per date.
    static std::optional<QDateTime> parseBytes(QByteArrayView text);
};

}  // namespace pallix
