// What the doctor finds in a real repository, and that its fix writes only
// a commit-graph and refreshed index stat data.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Repository/RepositoryDoctor.h"

#include "support/TempRepo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Keeps the order that examine() returned, so a whole sequence of findings can be compared in one
// assertion.
QList<DoctorFinding::Kind> kindsOf(const QList<DoctorFinding>& findings)
{
    QList<DoctorFinding::Kind> kinds;
    for (const DoctorFinding& finding : findings)
        kinds.append(finding.kind);
    return kinds;
}

TEST(RepositoryDoctor, FindsAndFixesWhatGitsMaintenanceFixes)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    repo.writeFile(QStringLiteral("changed.txt"), "x\n");
    repo.commit(QStringLiteral("third"));
    // Same content, newer time: only the stat data is stale.
    QFile touched(repo.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Moving the modification time an hour ahead changes a.txt's stat data but not its content,
    // which is exactly the case a refresh repairs without showing a diff.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
    touched.close();
    // A real change is not stale stat data.
    repo.writeFile(QStringLiteral("changed.txt"), "y\n");
    // Local config is captured before anything runs, so the fix can later be shown to have written
    // no setting.
    const QByteArray configBefore = repo.git({QStringLiteral("config"), QStringLiteral("--list"), QStringLiteral("--local")});

    const RepositoryDoctor doctor(GitShell(repo.path(), repo.runner()));
    const QList<DoctorFinding> findings = waitForTask(doctor.examine());
    // The order matters: the checks below read findings[0], [1] and [2] as these three kinds.
    ASSERT_EQ(kindsOf(findings), (QList<DoctorFinding::Kind>{DoctorFinding::Kind::noCommitGraph,
                                                             DoctorFinding::Kind::staleIndexStat,
                                                             DoctorFinding::Kind::untrackedCacheOff}));
    EXPECT_TRUE(findings[0].fixable);
    // Only a.txt is counted. changed.txt has different content, so it is a real change and is left
    // out of the stale count.
    EXPECT_TRUE(findings[1].description.startsWith(QStringLiteral("1 files have stale stat data")));
    // The untracked-cache finding is reported but not fixable, which is why it is the one kind
    // still found after fix().
    EXPECT_FALSE(findings[2].fixable);
    // Looking wrote nothing.
    EXPECT_EQ(kindsOf(waitForTask(doctor.examine())), kindsOf(findings));

    // fix() returns the command lines it ran, and only these two: one writes the commit-graph, the
    // other refreshes index stat data.
    const QStringList ran = waitForTask(doctor.fix(findings));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("git commit-graph write --reachable --changed-paths"),
                                QStringLiteral("git update-index -q --refresh")}));
    EXPECT_EQ(kindsOf(waitForTask(doctor.examine())),
              QList<DoctorFinding::Kind>{DoctorFinding::Kind::untrackedCacheOff});
    EXPECT_TRUE(QFileInfo::exists(repo.filePath(QStringLiteral(".git/objects/info/commit-graph"))));
    EXPECT_EQ(repo.git({QStringLiteral("config"), QStringLiteral("--list"), QStringLiteral("--local")}), configBefore);
    // changed.txt still differs from the index, so the refresh rewrote stat data and staged
    // nothing.
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--name-only")}), "changed.txt\n");
    EXPECT_FALSE(waitForTask(doctor.historyLoadsSlowly()));
}

TEST(RepositoryDoctor, ReadsTheLooseObjectCount)
{
    // The count comes from the "count:" line alone, so size and in-pack are ignored. Text with no
    // such line yields 0.
    EXPECT_EQ(RepositoryDoctor::parseLooseObjectCount("count: 7001\nsize: 28\nin-pack: 3\n"), 7001);
    EXPECT_EQ(RepositoryDoctor::parseLooseObjectCount("in-pack: 3\n"), 0);
}

}  // namespace
