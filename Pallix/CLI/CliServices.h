#pragma once

#include "CliContext.h"
#include "Git/GitCredentials.h"
#include "Repository/GitRepository.h"
#include "Process/LocalGitRunner.h"
#include "Services/GitProcessEnvironment.h"
#include "Settings/Defaults.h"

#include <memory>

namespace pallix::cli {

// What the commands share for one run of pallix-cli: the user's settings file
// and a git runner that gives every git process the same environment the
// application would. pallix-cli holds no hosting accounts, so git gets no
// askpass credentials from it.
class CliServices {
public:
    static CliServices& instance();

    Defaults& defaults() { return *m_defaults; }
    const GitProcessEnvironment& environment() const { return *m_environment; }
    std::shared_ptr<LocalGitRunner> gitRunner() const { return m_runner; }

private:
    CliServices();

    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<GitCredentials> m_credentials;
    std::shared_ptr<const GitProcessEnvironment> m_environment;
    std::shared_ptr<LocalGitRunner> m_runner;
};

// Opens the repository in the folder the command works in (-C DIR).
// Ahead/behind are counted only for commands that print them.
QCoro::Task<std::unique_ptr<GitRepository>> openRepository(const CliContext& context,
                                                          UpstreamCounting counting = UpstreamCounting::off);

}  // namespace pallix::cli
