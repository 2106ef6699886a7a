/*
 * Builds the environment for each git process. forDirectory applies the per-folder settings, and
 * forInvocation adds host credentials only for network commands and only when credentials are
 * stored. To find which hosts a command will contact, it runs short blocking git queries in the
 * command's directory and parses them with RemoteURLConfig. Hosts reached over plain http receive
 * credentials only when their per-host setting is on. makeRunner wires forInvocation into a
 * LocalGitRunner.
 */
#include "Services/GitProcessEnvironment.h"

#include "Git/GitEnvironment.h"
#include "Git/RemoteURLConfig.h"
#include "Process/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace pallix {

namespace {

// Standard output of a quick local git run; empty when it fails (no such
// key, not a repository): the command then gets no credentials it would not
// need.
QByteArray outputOf(const QString& gitPath, const QStringList& arguments, const QString& directory,
                    const Environment& environment)
{
    try {
        const ProcessRunner::Launch launch{gitPath, arguments, directory, environment};
        const ProcessRunner::Output output = ProcessRunner::runBlocking(launch, QByteArray());
        // A nonzero exit status or a thrown launch error both give empty output, which leaves
        // those URLs without credentials.
        return output.status == 0 ? output.stdoutData : QByteArray();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// The git executable is located once, here, and reused for every query.
GitProcessEnvironment::GitProcessEnvironment(std::shared_ptr<const Defaults> defaults,
                                             std::shared_ptr<GitCredentials> credentials, QString homeDirectory)
    : m_defaults(std::move(defaults)), m_credentials(std::move(credentials)), m_homeDirectory(std::move(homeDirectory)),
      m_gitPath(LocalGitRunner::locateGit([](const QString& path) { return QFileInfo::exists(path); }))
{
}

Environment GitProcessEnvironment::forDirectory(const QString& workingDirectory, const Environment& base) const
{
    return GitEnvironment::environment(workingDirectory, base, *m_defaults, m_homeDirectory);
}

Environment GitProcessEnvironment::forInvocation(const GitInvocation& invocation, const Environment& base) const
{
    Environment environment = forDirectory(invocation.workingDirectory, base);
    const std::optional<GitNetworkCommand> command = GitNetworkCommand::of(invocation.arguments);
    // A local command, or an empty credential store, gets only the folder environment and skips
    // the git queries.
    if (!command || m_credentials->entries().isEmpty())
        return environment;
    // The queries run with base overlaid by the folder environment, so they see the same settings
    // as the command itself.
    Environment soFar = base;
    layEnvironment(soFar, environment);
    // The command's own directory is resolved against the invocation's working directory and
    // normalised, so the query runs where the command would.
    const QString directory = QDir(invocation.workingDirectory).absoluteFilePath(command->directory);
    const QStringList urls = remoteURLs(*command, QDir::cleanPath(directory), soFar);
    // Credentials are added on top of the folder environment, limited to the contacted URLs and to
    // the plain-http hosts that are allowed.
    layEnvironment(environment, m_credentials->environmentFor(urls, clearTextHosts(urls)));
    return environment;
}

QStringList GitProcessEnvironment::remoteURLs(const GitNetworkCommand& command, const QString& directory,
                                              const Environment& environment) const
{
    const QByteArray config = outputOf(m_gitPath, RemoteURLConfig::arguments(), directory, environment);
    // .gitmodules is read only when the command involves submodules.
    const QByteArray gitmodules =
        command.submodules ? outputOf(m_gitPath, RemoteURLConfig::gitmodulesArguments(), directory, environment)
                           : QByteArray();
    const RemoteURLConfig remotes = RemoteURLConfig::parse(config, gitmodules);
    QString branch;
    // The current branch is queried only when the command's URLs depend on it.
    if (remotes.needsCurrentBranch(command))
        branch = RemoteURLConfig::currentBranchName(
            outputOf(m_gitPath, RemoteURLConfig::currentBranchArguments(), directory, environment));
    return remotes.urlsFor(command, branch);
}

QString GitProcessEnvironment::clearTextCredentialsKey(const QString& host)
{
    // The host is lower-cased so the setting matches regardless of case; for example, "MyHost" and
    // "myhost" share one key.
    return Defaults::moduleKey(QStringLiteral("gitCredentialsOverHTTP.")) + host.toLower();
}

QStringList GitProcessEnvironment::clearTextHosts(const QStringList& urls) const
{
    QStringList hosts;
    for (const QString& text : urls) {
        const QUrl url(text);
        const QString host = GitCredentials::hostOf(url);
        // The scheme comparison ignores case, so https and every other scheme are never listed
        // here.
        const bool clearText = url.scheme().toLower() == QLatin1String("http");
        if (clearText && m_defaults->boolValue(clearTextCredentialsKey(host), false))
            hosts.append(host);
    }
    return hosts;
}

std::shared_ptr<LocalGitRunner> GitProcessEnvironment::makeRunner(std::shared_ptr<const GitProcessEnvironment> environment)
{
    // The closure holds a shared pointer, so the environment lives as long as the runner.
    return std::make_shared<LocalGitRunner>(
        std::nullopt, [environment](const GitInvocation& invocation, const Environment& base) {
            return environment->forInvocation(invocation, base);
        });
}

}  // namespace pallix
