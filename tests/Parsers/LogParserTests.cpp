/*
 * Tests the log parser on git log output printed with NUL-ended fields. One helper builds a raw
 * record of eleven fields, and another builds the CommitInfo that record should become. The table
 * covers empty output, body trimming, merge parent order, signature letters, non-ASCII text,
 * out-of-range dates and bad or cut-short records. Separate tests cover branch comparison output,
 * where a mark field comes before each record, and plain lists of hashes.
 */
#include "ParserTestSupport.h"

#include "Parsers/LogParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

const char* const sha1 = "1111111111111111111111111111111111111111";
const char* const sha2 = "2222222222222222222222222222222222222222";
const char* const sha3 = "3333333333333333333333333333333333333333";

// A record as the log formats print it with -z: every field ends with a NUL.
QByteArray record(QList<QByteArray> fields)
{
    // Joining puts NUL only between fields, so one more NUL is added to end the last field too.
    return fields.join('\0') + QByteArray(1, '\0');
}

// Dates are seconds since 1970: 2024-03-01T09:00:00Z and 2024-03-02T10:30:00Z.
QByteArray commitRecord(const char* sha, const char* subject, const char* body, const char* parents,
                        const char* signature = "", const char* authorDate = "1709283600")
{
    // Field order: hash, subject, body, author name, author email, author date, committer name,
    // committer email, committer date, space-separated parents, signature letter.
    return record({sha, subject, body, "Ann Author", "ann@example.com", authorDate, "Carl Committer",
                   "carl@example.com", "1709375400", parents, signature});
}

// The expected commit matches commitRecord's fixed author, committer and dates, so a row states
// only its hash, summary, body and parents.
CommitInfo commit(const char* sha, const char* summary, std::optional<QString> body, QStringList parents,
                  bool isSigned = false)
{
    CommitInfo c;
    c.id = QString::fromLatin1(sha);
    c.summary = QString::fromUtf8(summary);
    // With no body, the message is the summary alone. Otherwise it is the summary, one blank line
    // and the trimmed body.
    c.setMessage(body ? c.summary + QStringLiteral("\n\n") + *body : c.summary);
    c.authorName = QStringLiteral("Ann Author");
    c.authorEmail = QStringLiteral("ann@example.com");
    c.authorDate = utc("2024-03-01T09:00:00Z");
    c.committerName = QStringLiteral("Carl Committer");
    c.committerEmail = QStringLiteral("carl@example.com");
    c.committerDate = utc("2024-03-02T10:30:00Z");
    c.parentIDs = parents;
    c.isSigned = isSigned;
    return c;
}

struct LogCase {
    const char* name;
    QByteArray output;
    QList<CommitInfo> expected;
};

void PrintTo(const LogCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogParserTest : public testing::TestWithParam<LogCase> {};

TEST_P(LogParserTest, Parses)
{
    // CommitInfo lists are compared whole, so order, every field and the signed flag must all
    // match.
    EXPECT_EQ(LogParser::parse(GetParam().output), GetParam().expected);
}

// G, U and E count as signed, while B and N do not. A body made only of blank lines gives no body,
// and a trailing CR LF is trimmed from the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogParserTest,
    testing::Values(
        LogCase {"empty", "", {}},
        LogCase {"subjectOnlyRootCommit",
                 commitRecord(sha1, "Initial commit", "", ""),
                 {commit(sha1, "Initial commit", std::nullopt, {})}},
        LogCase {"bodyKeepsInnerLinesAndLosesOuterBlanks",
                 commitRecord(sha2, "Fix parser", "\nFirst line\n\n  indented\n\n", sha1),
                 {commit(sha2, "Fix parser", QStringLiteral("First line\n\n  indented"), {QString::fromLatin1(sha1)})}},
        LogCase {"bodyOfBlankLinesOnly",
                 commitRecord(sha2, "Subject", "\n \n\t\n", sha1),
                 {commit(sha2, "Subject", std::nullopt, {QString::fromLatin1(sha1)})}},
        LogCase {"mergeWithParentsInOrder",
                 commitRecord(sha3, "Merge branch 'x'", "", "2222222222222222222222222222222222222222 "
                                                            "1111111111111111111111111111111111111111"),
                 {commit(sha3, "Merge branch 'x'", std::nullopt,
                         {QString::fromLatin1(sha2), QString::fromLatin1(sha1)})}},
        LogCase {"signatureLetters",
                 commitRecord(sha1, "good", "", "", "G") + commitRecord(sha2, "unknown key", "", "", "U")
                     + commitRecord(sha3, "cannot check", "", "", "E") + commitRecord(sha1, "bad", "", "", "B")
                     + commitRecord(sha2, "none", "", "", "N"),
                 {commit(sha1, "good", std::nullopt, {}, true), commit(sha2, "unknown key", std::nullopt, {}, true),
                  commit(sha3, "cannot check", std::nullopt, {}, true), commit(sha1, "bad", std::nullopt, {}),
                  commit(sha2, "none", std::nullopt, {})}},
        LogCase {"nonASCIIAndSeparatorsInText",
                 commitRecord(sha1, "Caf\xc3\xa9 \xe2\x9c\x93", "tab\there\r\n", ""),
                 {commit(sha1, "Caf\xc3\xa9 \xe2\x9c\x93", QStringLiteral("tab\there"), {})}},
        // Only the field count cuts records: no byte of a message can split one.
        LogCase {"separatorLikeBytesInMessages",
                 commitRecord(sha1, "one\x01two", "body\x01\n\x01\n", "") + commitRecord(sha2, "\x01", "", sha1),
                 {commit(sha1, "one\x01two", QStringLiteral("body\x01\n\x01"), {}),
                  commit(sha2, "\x01", std::nullopt, {QString::fromLatin1(sha1)})}},
        LogCase {"yearTenThousand",
                 commitRecord(sha1, "far ahead", "", "", "", "253402300800"),
                 {[] {
                     // The record's author date of 253402300800 seconds falls on 1 January of year
                     // 10000, so the default expected date is replaced.
                     CommitInfo c = commit(sha1, "far ahead", std::nullopt, {});
                     c.authorDate = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
                     return c;
                 }()}},
        LogCase {"badRecordsSkippedWithoutLosingTheNext",
                 commitRecord(sha1, "bad date", "", "", "", "2024-03-01T10:00:00+01:00")
                     + commitRecord("", "no hash", "", "") + commitRecord(sha3, "kept", "", ""),
                 {commit(sha3, "kept", std::nullopt, {})}},
        LogCase {"recordCutShortAtTheEnd",
                 commitRecord(sha3, "kept", "", "") + record({sha2, "cut", "", "Ann Author"}),
                 {commit(sha3, "kept", std::nullopt, {})}}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST(LogParserComparison, SortsCommitsByMarkAndCountsEquivalents)
{
    // Each record is preceded by its own NUL-ended mark. "<" and ">" go into the two side lists,
    // both "=" records are only counted, and "-" marks a boundary commit that goes into neither
    // list.
    const QByteArray output = QByteArray("<") + '\0' + commitRecord(sha1, "base only", "", "")
                            + QByteArray("=") + '\0' + commitRecord(sha2, "picked", "", "")
                            + QByteArray(">") + '\0' + commitRecord(sha3, "compare only", "", sha2)
                            + QByteArray("=") + '\0' + commitRecord(sha1, "picked twin", "", "")
                            + QByteArray("-") + '\0' + commitRecord(sha2, "boundary", "", "");

    const BranchComparison comparison = LogParser::parseComparison(output);

    EXPECT_EQ(comparison.onlyInBase, QList<CommitInfo> {commit(sha1, "base only", std::nullopt, {})});
    EXPECT_EQ(comparison.onlyInCompare,
              QList<CommitInfo> {commit(sha3, "compare only", std::nullopt, {QString::fromLatin1(sha2)})});
    // Two comes from the two "=" records; the boundary record adds nothing.
    EXPECT_EQ(comparison.equivalentCount, 2);
    // Log output alone carries no file changes, so the file list stays empty.
    EXPECT_TRUE(comparison.files.isEmpty());
}

TEST(LogParserCommitIDs, OneHashPerLine)
{
    // The trailing empty line adds no hash to the list.
    EXPECT_EQ(LogParser::parseCommitIDs(QByteArray(sha1) + "\n" + sha2 + "\n\n"),
              (QStringList {QString::fromLatin1(sha1), QString::fromLatin1(sha2)}));
}

}  // namespace
}  // namespace pallix
