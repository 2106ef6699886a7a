#include "Services/GitProcessEnvironment.h"

#include "Git/GitEnvironment.h"

namespace pallix {

GitProcessEnvironment::GitProcessEnvironment(std::shared_ptr<const Defaults> defaults,
                                             std::shared_ptr<GitCredentials> credentials, QString homeDirectory)
    : m_defaults(std::move(defaults)), m_credentials(std::move(credentials)), m_homeDirectory(std::move(homeDirectory))
{
}

Environment GitProcessEnvironment::forDirectory(const QString& workingDirectory, const Environment& base) const
{
    Environment environment = GitEnvironment::environment(workingDirectory, base, *m_defaults, m_homeDirectory);
    layEnvironment(environment, m_credentials->environment());
    return environment;
}

std::shared_ptr<LocalGitRunner> GitProcessEnvironment::makeRunner(std::shared_ptr<const GitProcessEnvironment> environment)
{
    return std::make_shared<LocalGitRunner>(
        std::nullopt, [environment](const QString& workingDirectory, const Environment& base) {
            return environment->forDirectory(workingDirectory, base);
        });
}

}  // namespace pallix
