/*
 * Declares the four logging categories for use with qCDebug, qCInfo and similar macros.
 */
#pragma once

#include <QLoggingCategory>

namespace pallix {

Q_DECLARE_LOGGING_CATEGORY(lcGitShell)
Q_DECLARE_LOGGING_CATEGORY(lcGitRepository)
Q_DECLARE_LOGGING_CATEGORY(lcFileWatcher)
Q_DECLARE_LOGGING_CATEGORY(lcUI)

}  // namespace pallix
