#pragma once

#include "Core/Error.h"

namespace pallix {

// A child process could not be started (missing executable, no permission...).
class ProcessLaunchError : public Error {
public:
    ProcessLaunchError(QString executable, int errorNumber);

    QString description() const override;
    const QString& executable() const { return m_executable; }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_executable;
    int m_errorNumber;
};

// A file-system operation failed; carries the operation, the path and the reason.
class FileSystemError : public Error {
public:
    FileSystemError(QString operation, QString path, QString reason);

    QString description() const override;
    const QString& path() const { return m_path; }

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
};

}  // namespace pallix
