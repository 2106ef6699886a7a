/*
 * Formats the two errors' messages: a launch failure names the executable and strerror's text for
 * its errno.
 */
#include "Process/ProcessError.h"

#include <cstring>

namespace pallix {

ProcessLaunchError::ProcessLaunchError(QString executable, int errorNumber)
    : m_executable(std::move(executable)), m_errorNumber(errorNumber)
{
}

QString ProcessLaunchError::description() const
{
    return QStringLiteral("Could not run '%1': %2.")
        .arg(m_executable, QString::fromLocal8Bit(std::strerror(m_errorNumber)));
}

FileSystemError::FileSystemError(QString operation, QString path, QString reason)
    : m_operation(std::move(operation)), m_path(std::move(path)), m_reason(std::move(reason))
{
}

QString FileSystemError::description() const
{
    // Example: ("read", "/tmp/x", "no such folder") gives "Could not read '/tmp/x': no such
    // folder."
    return QStringLiteral("Could not %1 '%2': %3.").arg(m_operation, m_path, m_reason);
}

}  // namespace pallix
