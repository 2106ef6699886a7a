#include "Git/GitShellError.h"

#include "Git/GitErrorMessage.h"
#include "Git/RedactedURL.h"

namespace pallix {

GitShellError GitShellError::nonZeroExit(QString command, int exitCode, QString stderrText)
{
    GitShellError error(Kind::nonZeroExit);
    error.m_command = std::move(command);
    error.m_exitCode = exitCode;
    error.m_stderrText = std::move(stderrText);
    return error;
}

GitShellError GitShellError::invalidWorkingDirectory(QString path)
{
    GitShellError error(Kind::invalidWorkingDirectory);
    error.m_path = std::move(path);
    return error;
}

GitShellError GitShellError::gitNotFound()
{
    return GitShellError(Kind::gitNotFound);
}

GitShellError GitShellError::lfsNotInstalled()
{
    return GitShellError(Kind::lfsNotInstalled);
}

QString GitShellError::details() const
{
    return redactedURL(m_stderrText.trimmed());
}

QString GitShellError::description() const
{
    switch (m_kind) {
    case Kind::nonZeroExit:
        return GitErrorMessage::message(m_command, m_stderrText);
    case Kind::invalidWorkingDirectory:
        return QStringLiteral("The path '") + m_path + QStringLiteral("' is not a valid working directory.");
    case Kind::gitNotFound:
        return QStringLiteral("Could not locate the git executable. Install Git with your package manager, "
                              "e.g. “sudo apt install git”.");
    case Kind::lfsNotInstalled:
        return QStringLiteral("This repository uses Git LFS, but git-lfs isn't installed, so LFS files show as "
                              "pointers and pulls that touch them fail. Install it with your package manager, "
                              "e.g. “sudo apt install git-lfs”, then run “git lfs install”.");
    }
    return {};
}

}  // namespace pallix
