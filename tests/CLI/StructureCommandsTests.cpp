// `refs` and `branch-tree` of pallix-cli against git's own plumbing: on the
// demo repository and on one with hundreds of branches in folders.
#include "Process/ProcessRunner.h"
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

QStringList lines(const QByteArray& output)
{
    // Empty pieces are dropped, so the final newline of git's output adds no line.
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray gitIn(const TempRepo& repo, const QString& directory, const QStringList& arguments)
{
    // Failure is reported but not fatal; stdout is returned either way.
    const ProcessRunner::Output output = repo.gitIn(directory, arguments);
    EXPECT_EQ(output.status, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    return output.stdoutData;
}

QJsonObject refsJson(const TempRepo& repo, const QString& directory)
{
    // -C points pallix-cli at `directory`, which need not be the TempRepo's own path.
    const test::CliRun run =
        test::runCli({QStringLiteral("-C"), directory, QStringLiteral("--json"), QStringLiteral("refs")},
                     repo.isolatedEnvironment());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

// "name sha" of each record, in the snapshot's order.
QStringList namesAndTargets(const QJsonArray& records)
{
    QStringList pairs;
    for (const QJsonValue& record : records)
        pairs.append(record[QStringLiteral("name")].toString() + QLatin1Char(' ')
                     + record[QStringLiteral("targetSHA")].toString());
    return pairs;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every part of the snapshot against what git says about the same repository.
void expectSnapshotMatchesGit(const TempRepo& repo, const QString& directory)
{
    const QJsonObject refs = refsJson(repo, directory);
    ASSERT_FALSE(refs.isEmpty());
    const auto git = [&](const QStringList& arguments) { return gitIn(repo, directory, arguments); };

    // Local and remote branches are compared in order, so the snapshot must list them in
    // for-each-ref's refname order. Tags are compared after sorting.
    EXPECT_EQ(namesAndTargets(refs[QStringLiteral("localBranches")].toArray()),
              lines(git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:lstrip=2) %(objectname)"),
                         QStringLiteral("refs/heads/")})));
    QStringList remote = lines(git({QStringLiteral("for-each-ref"),
                                    QStringLiteral("--format=%(refname:lstrip=2) %(objectname)"),
                                    QStringLiteral("refs/remotes/")}));
    // Symbolic refs such as origin/HEAD are removed, because the snapshot's remote branch list is
    // expected to leave them out.
    remote.removeIf([](const QString& line) { return line.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1String("/HEAD")); });
    EXPECT_EQ(namesAndTargets(refs[QStringLiteral("remoteBranches")].toArray()), remote);
    // A tag's target is the commit it names, an annotated tag's peeled.
    EXPECT_EQ(sorted(namesAndTargets(refs[QStringLiteral("tags")].toArray())),
              sorted(lines(git({QStringLiteral("for-each-ref"),
                                QStringLiteral("--format=%(refname:lstrip=2) %(if)%(*objectname)%(then)%(*objectname)"
                                               "%(else)%(objectname)%(end)"),
                                QStringLiteral("refs/tags/")}))));

    QStringList remoteNames;
    for (const QJsonValue& record : refs[QStringLiteral("remotes")].toArray())
        remoteNames.append(record[QStringLiteral("name")].toString());
    EXPECT_EQ(sorted(remoteNames), sorted(lines(git({QStringLiteral("remote")}))));

    // porcelain prints one line per changed or untracked path. In the many-branches repository,
    // a.txt, b.txt and new.txt give 3.
    EXPECT_EQ(refs[QStringLiteral("changedCount")].toInt(),
              lines(git({QStringLiteral("status"), QStringLiteral("--porcelain")})).size());

    // Each parent entry is rebuilt in the form of `git config --get-regexp` output,
    // "branch.<name>.pallixkit-parent <parent>", so both sides can be compared as sorted lines.
    QStringList parents;
    const QJsonObject parentMap = refs[QStringLiteral("parents")].toObject();
    for (auto it = parentMap.begin(); it != parentMap.end(); ++it)
        parents.append(QStringLiteral("branch.") + it.key() + QStringLiteral(".pallixkit-parent ")
                       + it.value().toString());
    // This bypasses gitIn because git config exits non-zero when nothing matches. That is a valid
    // empty result for a repository with no recorded parents.
    const ProcessRunner::Output configured = repo.gitIn(
        directory, {QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("--get-regexp"),
                    QStringLiteral("^branch\\..*\\.pallixkit-parent$")});
    EXPECT_EQ(sorted(parents), sorted(lines(configured.stdoutData)));

    // symbolic-ref fails on a detached HEAD, so both repositories here must be on a branch.
    const QString head = QString::fromUtf8(git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"),
                                                QStringLiteral("HEAD")})).trimmed();
    EXPECT_EQ(refs[QStringLiteral("currentBranch")][QStringLiteral("name")].toString(), head);
    EXPECT_EQ(refs[QStringLiteral("worktrees")].toArray().size(),
              lines(git({QStringLiteral("worktree"), QStringLiteral("list")})).size());
    // Exactly one load is expected, with no error recorded.
    EXPECT_EQ(refs[QStringLiteral("generation")].toInt(), 1);
    EXPECT_TRUE(refs[QStringLiteral("hasLoaded")].toBool());
    EXPECT_FALSE(refs.contains(QStringLiteral("errorMessage")));
}

TEST(RefsCommand, AgreesWithGitOnTheDemoRepository)
{
    TempRepo scratch;
    const QString demo = scratch.filePath(QStringLiteral("demo"));
    // The demo repository is created inside the scratch directory. The scratch repository's
    // environment is then used for both pallix-cli and git in `demo`.
    const test::CliRun made = test::runCli({QStringLiteral("demo"), demo}, scratch.isolatedEnvironment());
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    expectSnapshotMatchesGit(scratch, demo);
}

// Three commits; 300 branches in two levels of folders spread over them,
// remote-tracking copies of some, 40 tags (every fourth annotated), parents
// recorded for a few, and staged, changed and untracked files.
TEST(RefsCommand, AgreesWithGitOnHundredsOfBranchesInFolders)
{
    TempRepo repo;
    const QStringList commits{repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one")),
                              repo.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("two")),
                              repo.commitFile(QStringLiteral("b.txt"), "3\n", QStringLiteral("three"))};
    QByteArray updates;
    // Each name sits in one of seven folders (i % 7) and points at commits[i % 3]. Every tenth
    // branch, 30 in all, gets a remote-tracking copy on the next commit. For example, i = 10 gives
    // team-3/feature/topic-10 at commits[1], and its origin copy at commits[2].
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("team-%1/feature/topic-%2").arg(i % 7).arg(i);
        updates += QStringLiteral("create refs/heads/%1 %2\n").arg(name, commits[i % 3]).toUtf8();
        if (i % 10 == 0)
            updates += QStringLiteral("create refs/remotes/origin/%1 %2\n").arg(name, commits[(i + 1) % 3]).toUtf8();
    }
    // update-ref --stdin creates all 330 refs in a single git call.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("--stdin")}, updates);
    // The remote is only recorded so that `git remote` lists it; nothing is fetched from it.
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
              QStringLiteral("https://example.com/project.git")});
    // Ten of the tags (i = 0, 4, …, 36) are annotated, which makes their peeled target differ from
    // the tag object.
    for (int i = 0; i < 40; ++i) {
        QStringList tag{QStringLiteral("tag")};
        if (i % 4 == 0)
            tag << QStringLiteral("-m") << QStringLiteral("release %1").arg(i);
        repo.git(tag << QStringLiteral("v%1").arg(i) << commits[i % 3]);
    }
    // For i = 1..3 the key is branch.team-i/feature/topic-i, and each of those branches exists
    // among the 300 created above.
    for (int i = 1; i < 4; ++i)
        repo.git({QStringLiteral("config"), QStringLiteral("branch.team-%1/feature/topic-%1.pallixkit-parent").arg(i),
                  QStringLiteral("main")});
    // This leaves one modified file, one staged file and one untracked file.
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    repo.writeFile(QStringLiteral("b.txt"), "staged\n");
    repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    repo.writeFile(QStringLiteral("new.txt"), "untracked\n");

    expectSnapshotMatchesGit(repo, repo.path());
}

TEST(BranchTreeCommand, IndentsFoldersAndOrdersNumbersByValue)
{
    TempRepo repo;
    const QString commit = repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    // a9 and a10 test ordering by numeric value, b tests plain name order within a folder, and
    // fix/deep/one tests a folder inside a folder.
    for (const char* name : {"feature/b", "feature/a10", "feature/a9", "fix/deep/one"})
        repo.git({QStringLiteral("branch"), QString::fromLatin1(name), commit});
    const test::CliRun run = test::cliIn(repo, {QStringLiteral("branch-tree")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Each folder level adds two spaces of indent. The current branch is marked with " *".
    EXPECT_EQ(run.outText(), QStringLiteral("feature/\n  a9\n  a10\n  b\nfix/\n  deep/\n    one\nmain *\n"));
}

}  // namespace
