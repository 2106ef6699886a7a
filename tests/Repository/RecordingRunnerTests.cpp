// The strict fake runner must notice a git run in the wrong folder, or every
// test built on it would miss one.
#include "Core/WaitFor.h"
#include "support/RecordingGitRunner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::RecordingGitRunner;

namespace {

// Runs "git status" in `folder` and waits for it to finish, so any check the runner makes on that
// run has already happened when this returns.
void runIn(RecordingGitRunner& runner, const QString& folder)
{
    GitInvocation invocation;
    invocation.arguments = {QStringLiteral("status")};
    invocation.workingDirectory = folder;
    waitForTask(runner.run(invocation));
}

}  // namespace

// Each block must record a nonfatal gtest failure whose message contains "working directory of
// [status]". In the first block the runner's default folder "/r" differs from the run's
// "/elsewhere". In the second, the expectation names its own folder "/r/lib" and the run happens
// in "/r".
TEST(RecordingRunner, AGitRunInAnotherFolderFails)
{
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingGitRunner runner;
            runner.defaultWorkingDirectory = QStringLiteral("/r");
            runner.expect({QStringLiteral("status")});
            runIn(runner, QStringLiteral("/elsewhere"));
        },
        "working directory of [status]");
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingGitRunner runner;
            RecordingGitRunner::Expectation inSubmodule;
            inSubmodule.arguments = {QStringLiteral("status")};
            inSubmodule.workingDirectory = QStringLiteral("/r/lib");
            runner.expect(inSubmodule);
            runIn(runner, QStringLiteral("/r"));
        },
        "working directory of [status]");
}

// The run's folder equals the default, so no failure may be recorded; gtest would fail this test
// if the runner reported one.
TEST(RecordingRunner, TheExpectedFolderPasses)
{
    RecordingGitRunner runner;
    runner.defaultWorkingDirectory = QStringLiteral("/r");
    runner.expect({QStringLiteral("status")});
    runIn(runner, QStringLiteral("/r"));
}
