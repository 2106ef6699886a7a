#pragma once

#include "Git/GitCredentials.h"
#include "Git/GitNetworkCommand.h"
#include "Process/LocalGitRunner.h"
#include "Settings/Defaults.h"

#include <memory>

namespace pallix {

// What every git process of the application carries on top of the fixed
// environment: the user's variables and 1Password settings for the folder it
// runs in, then, for a command that talks to a remote, the askpass
// credentials of the hosts it contacts.
class GitProcessEnvironment {
public:
    GitProcessEnvironment(std::shared_ptr<const Defaults> defaults, std::shared_ptr<GitCredentials> credentials,
                          QString homeDirectory);

    // The environment provider of the application's runner; safe to call
    // from any thread. A network command costs one or two quick local git
    // runs that read where its remotes are.
    Environment forInvocation(const GitInvocation& invocation, const Environment& base) const;
    // What any git process in `workingDirectory` gets, credentials aside.
    Environment forDirectory(const QString& workingDirectory, const Environment& base) const;

    // Per host, off unless the user turns it on: whether credentials may go
    // to the host over clear-text http://.
    static QString clearTextCredentialsKey(const QString& host);

    // A runner whose every git process gets forInvocation().
    static std::shared_ptr<LocalGitRunner> makeRunner(std::shared_ptr<const GitProcessEnvironment> environment);

private:
    QStringList remoteURLs(const GitNetworkCommand& command, const QString& directory,
                           const Environment& environment) const;
    QStringList clearTextHosts(const QStringList& urls) const;

    std::shared_ptr<const Defaults> m_defaults;
    std::shared_ptr<GitCredentials> m_credentials;
    QString m_homeDirectory;
    QString m_gitPath;
};

}  // namespace pallix
