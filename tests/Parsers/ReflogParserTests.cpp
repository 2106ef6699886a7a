#include "ParserTestSupport.h"

#include "Parsers/ReflogParser.h"
#include "support/ObjectFormat.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using test::ObjectFormat;

// The fixture writes ids as <A>, <B>, <C>; each case fills them in as long as
// its repository's ids are.
class ReflogParserTest : public testing::TestWithParam<ObjectFormat> {
protected:
    QByteArray id(char digit) const { return QByteArray(test::objectIdLength(GetParam()), digit); }

    QByteArray output(const char* fixture) const
    {
        return gitBytes(fixture).replace("<A>", id('a')).replace("<B>", id('b')).replace("<C>", id('c'));
    }

    ReflogEntry entry(int position, const QByteArray& oldSHA, const QByteArray& newSHA, const char* message) const
    {
        return ReflogEntry {position,
                            QString::fromLatin1(oldSHA),
                            QString::fromLatin1(newSHA),
                            QStringLiteral("Carl"),
                            QStringLiteral("carl@example.com"),
                            utc("2024-03-01T09:00:00Z"),
                            QString::fromUtf8(message)};
    }
};

TEST_P(ReflogParserTest, FirstParentIsOldSHAZerosForRootAndPositionsSurviveSkips)
{
    const QByteArray output = this->output(
        "<C><NUL><B> <A><NUL>"
        "merge feature: Merge made by the 'ort' strategy.<NUL>Carl<NUL>carl@example.com<NUL>1709283600<NUL>"
        "abc123<NUL><A><NUL>short hash<NUL>Carl<NUL>c@x<NUL>1709283600<NUL>"
        "<B><NUL><A><NUL>bad date<NUL>Carl<NUL>c@x<NUL>not a date<NUL>"
        "<B><NUL><A><NUL>commit: Second<SOH><NUL>Carl<NUL>carl@example.com<NUL>1709283600<NUL>"
        "<A><NUL><NUL>commit (initial): First<NUL>Carl<NUL>carl@example.com<NUL>1709283600<NUL>"
        "<A><NUL><NUL>cut short<NUL>");

    const QList<ReflogEntry> expected {
        entry(0, id('b'), id('c'), "merge feature: Merge made by the 'ort' strategy."),
        entry(3, id('a'), id('b'), "commit: Second\x01"),
        entry(4, id('0'), id('a'), "commit (initial): First"),
    };
    EXPECT_EQ(ReflogParser::parse(output), expected);
}

INSTANTIATE_TEST_SUITE_P(ReflogParser, ReflogParserTest, testing::ValuesIn(test::everyObjectFormat),
                         test::objectFormatCaseName);

// Only a whole id names the commit an entry moved to; anything else is not a
// record git wrote in that format and is skipped.
TEST(ReflogParser, SkipsEntriesWhoseIdIsNotAWholeObjectId)
{
    const QByteArray rest = gitBytes("<NUL><NUL>m<NUL>Carl<NUL>c@x<NUL>1709283600<NUL>");
    const QByteArray wholeEntry = QByteArray(40, 'a') + rest;
    const QByteArray badIds[] = {
        QByteArray(),           QByteArray(39, 'a'),       QByteArray(41, 'a'),       QByteArray(63, 'a'),
        QByteArray(65, 'a'),    QByteArray(39, 'a') + 'g', QByteArray(63, 'a') + 'A',
    };
    for (const QByteArray& id : badIds) {
        const QList<ReflogEntry> entries = ReflogParser::parse(id + rest + wholeEntry);
        ASSERT_EQ(entries.size(), 1) << id.toStdString();
        EXPECT_EQ(entries[0].id, 1) << id.toStdString();
    }
}

}  // namespace
}  // namespace pallix
