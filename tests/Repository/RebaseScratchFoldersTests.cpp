// Which scratch folders a rewrite removes: only those this process made.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// A note under .git naming folders (as an older version kept one, and as
// anyone who can write there can forge one) is never taken for a list of
// what to delete: not a folder directly in the temporary folder, where
// scratch folders are made, nor the temporary folder itself.
TEST(RebaseScratchFolders, ANoteUnderGitNamesNothingToDelete)
{
    TempRepo repo;
    const QString base = repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
    const QString one = repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("one"));
    QTemporaryDir victim;
    ASSERT_TRUE(victim.isValid());
    ASSERT_EQ(QFileInfo(victim.path()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QFile kept(victim.filePath(QStringLiteral("kept")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    repo.writeFile(QStringLiteral(".git/pallixkit/rebase-scratch"),
                   (victim.path() + QLatin1Char('\n') + QDir::tempPath() + QLatin1Char('\n')).toUtf8());

    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    const QList<RebaseStep> reworded = {{one, RebaseAction::reword, QStringLiteral("one, reworded")}};
    waitForTask(repository->rewrite().rebaseInteractive(base, reworded));

    EXPECT_TRUE(QFileInfo::exists(victim.filePath(QStringLiteral("kept"))));
    EXPECT_TRUE(QDir(QDir::tempPath()).exists());
    EXPECT_EQ(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}), "one, reworded\n");
}

}  // namespace
