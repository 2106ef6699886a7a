/*
 * Launches the built CLI binary synchronously through ProcessRunner and collects its exit status,
 * raw stdout and stderr decoded as UTF-8.
 */
#include "support/CliProcess.h"

#include "Process/ProcessRunner.h"
#include "support/TempRepo.h"

#include <QDir>

namespace pallix::test {

CliRun runCli(const QStringList& arguments, Environment environment, const std::optional<QByteArray>& input)
{
    // A fixed system PATH is added so git and the shell tools resolve, without taking the test's
    // own PATH.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // Starts in the temp directory, so repository paths come only from arguments such as -C.
    const ProcessRunner::Launch launch{QStringLiteral(PALLIX_CLI_PATH), arguments, QDir::tempPath(), environment};
    const ProcessRunner::Output output = ProcessRunner::runBlocking(launch, input);
    return {output.status, output.stdoutData, QString::fromUtf8(output.stderrData)};
}

CliRun cliIn(const TempRepo& repo, const QStringList& arguments, const std::optional<QByteArray>& input)
{
    return runCli(QStringList{QStringLiteral("-C"), repo.path()} + arguments, repo.isolatedEnvironment(), input);
}

}  // namespace pallix::test
