#include "ParserTestSupport.h"

#include "Records/GitDate.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

struct DateCase {
    const char* name;
    const char* text;
    const char* expectedUTC;  // nullptr: no date
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

class GitDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(GitDateTest, ParsesStrictISO8601IntoUTC)
{
    const DateCase& c = GetParam();
    const std::optional<QDateTime> expected =
        c.expectedUTC ? std::optional<QDateTime>(utc(c.expectedUTC)) : std::nullopt;

    const std::optional<QDateTime> fromText = GitDate::parse(QString::fromUtf8(c.text));
    const std::optional<QDateTime> fromBytes = GitDate::parseBytes(QByteArrayView(c.text));

    EXPECT_EQ(fromText, expected);
    EXPECT_EQ(fromBytes, expected);
    if (fromText) {
        EXPECT_EQ(fromText->timeSpec(), Qt::UTC);
    }
}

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
        DateCase {"offsetOutOfRange", "2024-03-01T12:00:00+24:00", nullptr},
        DateCase {"trailingText", "2024-03-01T12:34:56+00:00x", nullptr},
        DateCase {"unixSeconds", "1709296496", nullptr},
        DateCase {"signedDigits", "2024-+3-01T12:34:56+00:00", nullptr}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
