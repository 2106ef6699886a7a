/*
 * Builds the fixture by queuing the one call that opening a repository makes and blocking until
 * GitRepository::open has used it up. It also supplies the text that HEAD reads answer with.
 */
#include "support/RepositoryOnRecorder.h"

#include "Core/WaitFor.h"

namespace pallix::test {

RepositoryOnRecorder::RepositoryOnRecorder() : runner(std::make_shared<RecordingGitRunner>())
{
    // Expectations without a folder of their own must run in the repository's root.
    runner->defaultWorkingDirectory = QStringLiteral("/r");
    // Opening reads where the repository's parts are and HEAD in one call;
    // without an upstream git stops after the branch's name.
    runner->expect({QStringLiteral("rev-parse"), QStringLiteral("--git-dir"), QStringLiteral("--show-toplevel"),
                    QStringLiteral("HEAD"), QStringLiteral("--symbolic-full-name"), QStringLiteral("HEAD"),
                    QStringLiteral("@{upstream}")},
                   QStringLiteral(".git\n/r\n") + headLines(QStringLiteral("main")), 128,
                   QStringLiteral("fatal: no upstream configured for branch 'main'\n"));
    // Blocks until opening finishes, so the opening call is consumed before the constructor
    // returns.
    repository = waitForTask(GitRepository::open(QStringLiteral("/r"), runner));
}

QString RepositoryOnRecorder::headLines(const QString& branch)
{
    // An id of 40 'a' characters, then the branch's full ref name: "main" gives the id followed by
    // "\nrefs/heads/main\n".
    return QString(40, QLatin1Char('a')) + QStringLiteral("\nrefs/heads/") + branch + QLatin1Char('\n');
}

void RepositoryOnRecorder::expectCurrentBranchRead(const QString& branch)
{
    runner->expect({QStringLiteral("rev-parse"), QStringLiteral("HEAD"), QStringLiteral("--symbolic-full-name"),
                    QStringLiteral("HEAD"), QStringLiteral("@{upstream}")},
                   headLines(branch), 128,
                   QStringLiteral("fatal: no upstream configured for branch '") + branch + QStringLiteral("'\n"));
}

}  // namespace pallix::test
