#pragma once

#include <QString>

#include <functional>

namespace pallix::GitLocale {

using InstalledCheck = std::function<bool(const QString& name)>;

// Whether the C library here can load the locale `name`.
bool isInstalled(const QString& name);

// The locale git's children run with. Git's messages must be English, since
// failures are recognised by their wording: en_US.UTF-8 when it is installed,
// else C.UTF-8, whose messages are the same English (a fresh Debian has only
// C.UTF-8), else C. Naming a locale that is not installed would make every
// perl-based git command warn "Setting locale failed" on standard error.
QString choose(const InstalledCheck& installed);

// choose(isInstalled), decided once per process.
const QString& forChildren();

}  // namespace pallix::GitLocale
