// A listing parsed as it arrives, in pieces of any size, gives the commits of
// the whole listing parsed at once.
#include "Parsers/LogParser.h"
#include "Parsers/LogStreamParser.h"

#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Each piece size reruns the test against one repository and one listing, built once in
// SetUpTestSuite and deleted in TearDownTestSuite.
class LogStreamParsing : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        repo = new TempRepo;
        repo->commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        // The accented letters take two UTF-8 bytes each and the body has runs of blank lines, so
        // small pieces split characters and records midway.
        repo->commitFile(QStringLiteral("b.txt"), "b\n",
                         QStringLiteral("Second \u00e9t\u00e9\n\nA body\nover lines\n\n\nand gaps"));
        repo->commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Third"));
        // The same bytes of git output are cut up by every piece size.
        output = new QByteArray(repo->git(LogParser::logStreamArguments()));
    }
    static void TearDownTestSuite()
    {
        delete output;
        delete repo;
    }

    static TempRepo* repo;
    static QByteArray* output;
};

TempRepo* LogStreamParsing::repo = nullptr;
QByteArray* LogStreamParsing::output = nullptr;

TEST_P(LogStreamParsing, PiecesGiveTheWholeListing)
{
    const QList<CommitInfo> whole = LogParser::parse(*output);
    ASSERT_EQ(whole.size(), 3);

    LogStreamParser parser;
    QList<CommitInfo> streamed;
    // The last piece takes what remains: a 100-byte listing read in pieces of 7 gives fourteen
    // pieces of 7 and one of 2.
    for (qsizetype start = 0; start < output->size(); start += GetParam()) {
        streamed += parser.feed(QByteArrayView(*output).sliced(start, std::min<qsizetype>(GetParam(), output->size() - start)));
        // No commit is handed out before its record is whole.
        EXPECT_LE(streamed.size(), whole.size());
    }
    // Commits the parser still holds after the last piece come only from finish(), so they must
    // join the list before comparing.
    streamed += parser.finish();
    EXPECT_EQ(streamed, whole);
}

// A size of 1 splits every multi-byte character, and 1 << 20 bytes exceeds this three-commit
// listing, so that case feeds the whole output at once.
INSTANTIATE_TEST_SUITE_P(PieceSizes, LogStreamParsing, ::testing::Values(1, 7, 100, 1 << 20));

}  // namespace
