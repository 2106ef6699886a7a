/*
 * Builds one set of services per process on the first call to instance(), in member order:
 * settings and credentials, then the git environment that uses them, then the runner made from it.
 * openRepository opens the -C folder with that shared runner.
 */
#include "CliServices.h"

#include "Platform/SettingsDefaults.h"

#include <QDir>

namespace pallix::cli {

CliServices& CliServices::instance()
{
    static CliServices services;
    return services;
}

CliServices::CliServices()
    : m_defaults(std::make_shared<SettingsDefaults>()), m_credentials(std::make_shared<GitCredentials>()),
      m_environment(std::make_shared<GitProcessEnvironment>(m_defaults, m_credentials, QDir::homePath())),
      m_runner(GitProcessEnvironment::makeRunner(m_environment))
{
}

QCoro::Task<std::unique_ptr<GitRepository>> openRepository(const CliContext& context, UpstreamCounting counting)
{
    return GitRepository::open(context.directory(), CliServices::instance().gitRunner(), GitNaming(), counting);
}

}  // namespace pallix::cli
