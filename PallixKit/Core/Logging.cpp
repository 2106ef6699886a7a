/*
 * Defines the library's four logging categories; each shows info messages and above by default,
 * while debug messages stay off until a filter rule enables them.
 */
#include "Core/Logging.h"

namespace pallix {

Q_LOGGING_CATEGORY(lcGitShell, "pallixkit.GitShell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGitRepository, "pallixkit.GitRepository", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFileWatcher, "pallixkit.FileWatcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUI, "pallixkit.UI", QtInfoMsg)

}  // namespace pallix
