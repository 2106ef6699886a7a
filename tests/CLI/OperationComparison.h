#pragma once

// Comparing a pallix-cli operation with git's own commands on a twin
// repository, counting the remote "origin" as part of what changed, and
// operations that stop (a conflict, a refusal) where git stops too.
#include "CLI/WriteCommandComparison.h"

#include <QFileInfo>

namespace pallix::test {

// The refs of the remote "origin" as the server has them (empty without one).
inline QString remoteState(const TempRepo& repo)
{
    return QString::fromUtf8(repo.gitUnchecked(words("ls-remote origin")).stdoutData);
}

// Which operation git has in progress, by the files it leaves in .git.
inline QString operationInProgress(const TempRepo& repo)
{
    QString markers;
    for (const char* name : {"MERGE_HEAD", "rebase-merge", "rebase-apply", "REVERT_HEAD", "CHERRY_PICK_HEAD", "BISECT_LOG"}) {
        if (QFileInfo::exists(repo.filePath(QStringLiteral(".git/") + QString::fromLatin1(name))))
            markers += QString::fromLatin1(name) + QLatin1Char(' ');
    }
    return markers;
}

inline QString wholeState(const TempRepo& repo)
{
    return repositoryState(repo) + QStringLiteral("--- in progress: ") + operationInProgress(repo)
           + QStringLiteral("\n--- origin\n") + remoteState(repo);
}

// As expectSameAsGit, with the remote's refs compared too.
inline void expectSameAsGitWithRemote(const SameAsGit& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo viaCli;
    TempRepo viaGit;
    testCase.setup(viaCli);
    testCase.setup(viaGit);
    const QString before = wholeState(viaCli);
    const CliRun run = cliIn(viaCli, testCase.command, testCase.input);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    for (const QStringList& arguments : testCase.git)
        viaGit.git(arguments, testCase.input);
    const QString after = wholeState(viaCli);
    EXPECT_NE(after, before) << "the command changed nothing";
    EXPECT_EQ(after.toStdString(), wholeState(viaGit).toStdString());
}

// A command that fails with `sentence` and leaves the repository (and the
// remote) where git's own commands leave it; the last of them may fail.
struct StopsLikeGit {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    QList<QStringList> git;
    QString sentence;
};

inline void expectStopsLikeGit(const StopsLikeGit& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo viaCli;
    TempRepo viaGit;
    testCase.setup(viaCli);
    testCase.setup(viaGit);
    const CliRun run = cliIn(viaCli, testCase.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed().toStdString(), testCase.sentence.toStdString());
    for (const QStringList& arguments : testCase.git)
        viaGit.gitUnchecked(arguments);
    EXPECT_EQ(wholeState(viaCli).toStdString(), wholeState(viaGit).toStdString());
}

}  // namespace pallix::test
