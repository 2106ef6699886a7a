#include "support/RepositoryOnRecorder.h"

#include "Core/WaitFor.h"

namespace pallix::test {

RepositoryOnRecorder::RepositoryOnRecorder() : runner(std::make_shared<RecordingGitRunner>())
{
    runner->defaultWorkingDirectory = QStringLiteral("/r");
    // Opening reads HEAD while it reads where the repository's parts are.
    expectCurrentBranchRead();
    runner->expect({QStringLiteral("rev-parse"), QStringLiteral("--git-dir"), QStringLiteral("--show-toplevel")},
                   QStringLiteral(".git\n/r\n"));
    repository = waitForTask(GitRepository::open(QStringLiteral("/r"), runner));
}

void RepositoryOnRecorder::expectCurrentBranchRead(const QString& branch)
{
    runner->expect({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")},
                   QStringLiteral("refs/heads/") + branch + QLatin1Char('\n'));
    runner->expect({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, QString(40, QLatin1Char('a')) + '\n');
    runner->expect({QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"), QStringLiteral("@{u}")}, {}, 128,
                   QStringLiteral("fatal: no upstream configured for branch '") + branch + QStringLiteral("'\n"));
}

}  // namespace pallix::test
