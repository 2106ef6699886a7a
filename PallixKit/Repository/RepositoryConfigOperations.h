#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace pallix {

// The repository's own configuration (not the user's).
class RepositoryConfigOperations {
public:
    virtual ~RepositoryConfigOperations() = default;

    // None when unset.
    virtual QCoro::Task<std::optional<QString>> configValue(QString key) = 0;
    // The value git would use, wherever it is set (the user's name, say);
    // none when unset.
    virtual QCoro::Task<std::optional<QString>> effectiveConfigValue(QString key) = 0;
    virtual QCoro::Task<void> setConfigValue(QString key, QString value) = 0;
    // Unsetting a key that is not set does nothing.
    virtual QCoro::Task<void> unsetConfigValue(QString key) = 0;
    // "branch.<name>.<key>" of every branch that has it: branch name to value.
    virtual QCoro::Task<QHash<QString, QString>> branchConfigValues(QString key) = 0;
    // Whether commit.gpgsign is on for this repository.
    virtual QCoro::Task<bool> isSigningConfigured() = 0;
};

}  // namespace pallix
