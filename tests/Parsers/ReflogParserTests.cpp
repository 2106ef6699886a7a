#include "ParserTestSupport.h"

#include "Parsers/ReflogParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

const char* const shaA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const char* const shaB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const char* const shaC = "cccccccccccccccccccccccccccccccccccccccc";

ReflogEntry entry(int id, const char* oldSHA, const char* newSHA, const char* message)
{
    return ReflogEntry {id,
                        QString::fromLatin1(oldSHA),
                        QString::fromLatin1(newSHA),
                        QStringLiteral("Carl"),
                        QStringLiteral("carl@example.com"),
                        utc("2024-03-01T09:00:00Z"),
                        QString::fromUtf8(message)};
}

TEST(ReflogParser, FirstParentIsOldSHAZerosForRootAndPositionsSurviveSkips)
{
    const QByteArray output = gitBytes(
        "cccccccccccccccccccccccccccccccccccccccc<NUL>"
        "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL>"
        "merge feature: Merge made by the 'ort' strategy.<NUL>Carl<NUL>carl@example.com<NUL>"
        "2024-03-01T10:00:00+01:00<NUL><SOH>\n"
        "abc123<NUL>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL>short hash<NUL>Carl<NUL>c@x<NUL>"
        "2024-03-01T10:00:00+01:00<NUL><SOH>\n"
        "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb<NUL>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL>bad date"
        "<NUL>Carl<NUL>c@x<NUL>not a date<NUL><SOH>\n"
        "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb<NUL>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL>"
        "commit: Second<NUL>Carl<NUL>carl@example.com<NUL>2024-03-01T10:00:00+01:00<NUL><SOH>\n"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL><NUL>commit (initial): First<NUL>Carl<NUL>"
        "carl@example.com<NUL>2024-03-01T10:00:00+01:00<NUL><SOH>\n"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<NUL><NUL>too few<NUL><SOH>\n");

    const QList<ReflogEntry> expected {
        entry(0, shaB, shaC, "merge feature: Merge made by the 'ort' strategy."),
        entry(3, shaA, shaB, "commit: Second"),
        entry(4, "0000000000000000000000000000000000000000", shaA, "commit (initial): First"),
    };
    EXPECT_EQ(ReflogParser::parse(output), expected);
}

}  // namespace
}  // namespace pallix
