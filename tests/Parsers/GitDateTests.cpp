/*
 * Tests the two ways of reading git dates: a strict ISO 8601 reader that needs an explicit offset
 * and gives UTC, and a reader for signed seconds since 1970. Each table row is run through the
 * reader and compared with the expected UTC instant, or with no value when the text must be
 * rejected. Years after 9999 get a separate test because they are built by hand.
 */
#include "ParserTestSupport.h"

#include "Records/GitDate.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

struct DateCase {
    const char* name;
    const char* text;
    // A row whose value here is nullptr expects both readers to return no value.
    const char* expectedUTC;  // nullptr: no date
};

// Lets gtest print a failing row by its name rather than by its raw bytes.
void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

class GitDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(GitDateTest, ParsesStrictISO8601IntoUTC)
{
    const DateCase& c = GetParam();
    // A row with no expected text becomes std::nullopt, so a reader that accepts text it should
    // reject fails the equality check.
    const std::optional<QDateTime> expected =
        c.expectedUTC ? std::optional<QDateTime>(utc(c.expectedUTC)) : std::nullopt;

    const std::optional<QDateTime> fromText = GitDate::parse(QString::fromUtf8(c.text));
    // The QString reader and the byte reader must agree on every row, accepted or rejected.
    const std::optional<QDateTime> fromBytes = GitDate::parseBytes(QByteArrayView(c.text));

    EXPECT_EQ(fromText, expected);
    EXPECT_EQ(fromBytes, expected);
    if (fromText) {
        // Checking only the instant would pass with a local time spec, so the spec is checked
        // separately.
        EXPECT_EQ(fromText->timeSpec(), Qt::UTC);
    }
}

// Worked example: 12:00 at +25:30 is 12:00 minus 25 hours 30 minutes, which is 10:30 on the day
// before, 29 February in a leap year. Rows named after what they test are rejected for format
// alone, such as a missing colon, an empty fraction or trailing text. Others are rejected for
// range: 29 February 2023, hour 24 or minute 60 in the offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, GitDateTest,
    testing::Values(
        DateCase {"positiveOffset", "2024-03-01T12:34:56+01:00", "2024-03-01T11:34:56Z"},
        DateCase {"negativeHalfHourOffset", "2024-03-01T12:34:56-05:30", "2024-03-01T18:04:56Z"},
        DateCase {"offsetCrossesYear", "2024-12-31T23:30:00-01:00", "2025-01-01T00:30:00Z"},
        DateCase {"zulu", "2024-03-01T12:34:56Z", "2024-03-01T12:34:56Z"},
        DateCase {"fractionalSeconds", "2024-03-01T12:34:56.789+02:00", "2024-03-01T10:34:56.789Z"},
        DateCase {"longFraction", "2024-03-01T12:34:56.1234567Z", "2024-03-01T12:34:56.123Z"},
        DateCase {"surroundingWhiteSpace", " \t2024-03-01T12:34:56+00:00\n", "2024-03-01T12:34:56Z"},
        DateCase {"leapDay", "2024-02-29T00:00:00+00:00", "2024-02-29T00:00:00Z"},
        DateCase {"empty", "", nullptr},
        DateCase {"blank", "  \n", nullptr},
        DateCase {"gitISOLikeFormat", "2024-03-01 12:34:56 +0100", nullptr},
        DateCase {"noOffset", "2024-03-01T12:34:56", nullptr},
        DateCase {"offsetWithoutColon", "2024-03-01T12:34:56+0100", nullptr},
        DateCase {"emptyFraction", "2024-03-01T12:34:56.+00:00", nullptr},
        DateCase {"noSuchDay", "2023-02-29T10:00:00+00:00", nullptr},
        DateCase {"hourOutOfRange", "2024-03-01T24:00:00+00:00", nullptr},
        // Git stores offsets up to 99:59 and prints them as they are.
        DateCase {"offsetBeyondADay", "2024-03-01T12:00:00+25:30", "2024-02-29T10:30:00Z"},
        DateCase {"offsetMinutesOutOfRange", "2024-03-01T12:00:00+01:60", nullptr},
        DateCase {"threeDigitYear", "999-03-01T12:00:00Z", nullptr},
        DateCase {"trailingText", "2024-03-01T12:34:56+00:00x", nullptr},
        DateCase {"unixSeconds", "1709296496", nullptr},
        DateCase {"signedDigits", "2024-+3-01T12:34:56+00:00", nullptr}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// Qt's own ISO reader stops at year 9999, so these are built by hand.
TEST(GitDate, ReadsYearsAfter9999)
{
    // 01:00 UTC on 2 January of year 10000 is the single instant expected from both accepted
    // spellings below.
    const QDateTime expected(QDate(10000, 1, 2), QTime(1, 0), Qt::UTC);
    // 02:00 at +01:00 is the same instant as 01:00 UTC.
    EXPECT_EQ(GitDate::parseBytes("10000-01-02T02:00:00+01:00"), expected);
    EXPECT_EQ(GitDate::parseBytes("10000-01-02T01:00:00Z"), expected);
    // Large years still need an offset, as in the noOffset row.
    EXPECT_EQ(GitDate::parseBytes("10000-01-02T01:00:00"), std::nullopt);
}

struct EpochCase {
    const char* name;
    const char* text;
    // No value here means the text must be rejected.
    std::optional<qint64> expectedSeconds;
};

void PrintTo(const EpochCase& c, std::ostream* out)
{
    *out << c.name;
}

class GitEpochTest : public testing::TestWithParam<EpochCase> {};

TEST_P(GitEpochTest, ReadsSecondsSince1970IntoUTC)
{
    // The reader takes raw bytes. Surrounding white space is allowed, but a trailing zone is not.
    const std::optional<QDateTime> date = GitDate::parseEpoch(GetParam().text);
    ASSERT_EQ(date.has_value(), GetParam().expectedSeconds.has_value());
    if (date) {
        // 253402300800 seconds is midnight UTC on 1 January of year 10000, which shows the epoch
        // reader also passes year 9999.
        EXPECT_EQ(date->toSecsSinceEpoch(), *GetParam().expectedSeconds);
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitEpochTest,
    testing::Values(EpochCase {"ordinary", "1709283600", 1709283600},
                    EpochCase {"zero", "0", 0},
                    EpochCase {"yearTenThousand", "253402300800", 253402300800},
                    EpochCase {"beforeNineteenSeventy", "-86400", -86400},
                    EpochCase {"surroundingWhiteSpace", " 42\n", 42},
                    EpochCase {"empty", "", std::nullopt},
                    EpochCase {"signOnly", "-", std::nullopt},
                    EpochCase {"isoText", "2024-03-01T12:34:56Z", std::nullopt},
                    EpochCase {"trailingZone", "1709283600 +0100", std::nullopt},
                    EpochCase {"tooManyDigits", "1234567890123456789", std::nullopt}),
    [](const testing::TestParamInfo<EpochCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
