#include "Workspace/CommitRowIndex.h"

#include "support/CommitListing.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

using test::commitsWithIds;

// Ids that share their first 64 bits, ids that are not hexadecimal, an id
// listed twice, and ids of no row.
TEST(CommitRowIndex, FindsEveryRowWhateverItsIdShares)
{
    const QString a = QStringLiteral("0123456789abcdef") + QString(24, QLatin1Char('a'));
    const QString sharesA = QStringLiteral("0123456789abcdef") + QString(24, QLatin1Char('b'));
    const QString b = QString(40, QLatin1Char('b'));
    const QList<CommitInfo> commits = commitsWithIds({a, QStringLiteral("odd"), sharesA, b, a});
    CommitRowIndex index;
    index.addFrom(commits.first(2), 0);
    index.addFrom(commits, 2);
    EXPECT_EQ(index.rowOf(a, commits), 0);
    EXPECT_EQ(index.rowOf(QStringLiteral("odd"), commits), 1);
    EXPECT_EQ(index.rowOf(sharesA, commits), 2);
    EXPECT_EQ(index.rowOf(b, commits), 3);
    EXPECT_EQ(index.rowOf(QStringLiteral("0123456789abcdef") + QString(24, QLatin1Char('c')), commits), -1);
    EXPECT_EQ(index.rowOf(QString(40, QLatin1Char('d')), commits), -1);
    index.clear();
    EXPECT_EQ(index.rowOf(b, commits), -1);
}

}  // namespace
}  // namespace pallix
