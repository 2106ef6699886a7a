#pragma once

#include "Git/GitCredentials.h"
#include "Process/LocalGitRunner.h"
#include "Settings/Defaults.h"

#include <memory>

namespace pallix {

// What every git process of the application carries on top of the fixed
// environment: the user's variables and 1Password settings for the folder it
// runs in, then the askpass credentials.
class GitProcessEnvironment {
public:
    GitProcessEnvironment(std::shared_ptr<const Defaults> defaults, std::shared_ptr<GitCredentials> credentials,
                          QString homeDirectory);

    // The environment provider of the application's runner; safe to call
    // from any thread.
    Environment forDirectory(const QString& workingDirectory, const Environment& base) const;

    // A runner whose every git process gets forDirectory().
    static std::shared_ptr<LocalGitRunner> makeRunner(std::shared_ptr<const GitProcessEnvironment> environment);

private:
    std::shared_ptr<const Defaults> m_defaults;
    std::shared_ptr<GitCredentials> m_credentials;
    QString m_homeDirectory;
};

}  // namespace pallix
