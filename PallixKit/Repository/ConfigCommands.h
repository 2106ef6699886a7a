/*
 * Declares the repository's configuration commands on top of the shared area base: reads give
 * nothing when git reports no value, and writes take a write scope first.
 */
#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryConfigOperations.h"

namespace pallix {

// The repository's own configuration.
class ConfigCommands : public AreaCommands, public RepositoryConfigOperations {
public:
    // The object must end up owned by a shared pointer, since every command calls keepAlive, which
    // needs shared_from_this.
    explicit ConfigCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<std::optional<QString>> configValue(QString key) override;
    QCoro::Task<std::optional<QString>> effectiveConfigValue(QString key) override;
    QCoro::Task<void> setConfigValue(QString key, QString value) override;
    QCoro::Task<void> unsetConfigValue(QString key) override;
    QCoro::Task<QHash<QString, QString>> branchConfigValues(QString key) override;
    QCoro::Task<bool> isSigningConfigured() override;
};

}  // namespace pallix
