#pragma once

#include "Git/EnvironmentVariable.h"
#include "Process/Environment.h"
#include "Settings/Defaults.h"

#include <QMap>

namespace pallix {

// The variables Pallix adds to git's environment for a folder: the user's own
// (global and per repository), and 1Password's agent and signing when they are
// switched on. Git configuration is injected per process, never written.
class GitEnvironment {
public:
    // The global list, or one repository's (by its path exactly as given).
    struct Scope {
        std::optional<QString> repositoryPath;
        static Scope global() { return {}; }
        static Scope repository(const QString& path) { return {path}; }
    };

    static Environment environment(const std::optional<QString>& repositoryPath, const Environment& base,
                                   const Defaults& defaults, const QString& homeDirectory);

    // Adds `configuration` as GIT_CONFIG_KEY_n/VALUE_n after the entries the
    // base environment already has, and the new GIT_CONFIG_COUNT.
    static Environment injectConfiguration(const QMap<QString, QString>& configuration, const Environment& base);

    static QList<EnvironmentVariable> load(const Scope& scope, const Defaults& defaults);
    static void save(const QList<EnvironmentVariable>& variables, const Scope& scope, Defaults& defaults);
    static QString storageKey(const Scope& scope);

    static QString useAgentKey();
    static QString useSigningKey();
};

}  // namespace pallix
