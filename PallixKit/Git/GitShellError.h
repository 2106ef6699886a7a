#pragma once

#include "Core/Error.h"

namespace pallix {

// A git run that failed: it exited non-zero, or could not be started here.
class GitShellError : public Error {
public:
    enum class Kind { nonZeroExit, invalidWorkingDirectory, gitNotFound, lfsNotInstalled };

    static GitShellError nonZeroExit(QString command, int exitCode, QString stderrText);
    static GitShellError invalidWorkingDirectory(QString path);
    static GitShellError gitNotFound();
    static GitShellError lfsNotInstalled();

    Kind kind() const { return m_kind; }
    const QString& command() const { return m_command; }
    int exitCode() const { return m_exitCode; }
    const QString& stderrText() const { return m_stderrText; }
    const QString& path() const { return m_path; }

    QString description() const override;
    // Git's standard error as it was, credentials in URLs masked.
    QString details() const override;

private:
    explicit GitShellError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_command;
    int m_exitCode = 0;
    QString m_stderrText;
    QString m_path;
};

}  // namespace pallix
