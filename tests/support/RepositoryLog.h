/*
 * While alive, replaces the Qt message handler with one that keeps the info messages of the
 * repository logging category in a static list; the destructor restores the previous handler.
 * Other messages are dropped, not forwarded.
 */
#pragma once

#include "Core/Logging.h"

#include <QStringList>
#include <QtGlobal>

namespace pallix::test {

// Collects the info lines of the "pallixkit.GitRepository" category while alive.
class RepositoryLog {
public:
    RepositoryLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&RepositoryLog::handle);
    }
    ~RepositoryLog() { qInstallMessageHandler(m_previous); }
    RepositoryLog(const RepositoryLog&) = delete;
    RepositoryLog& operator=(const RepositoryLog&) = delete;

    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtInfoMsg && qstrcmp(context.category, lcGitRepository().categoryName()) == 0)
            s_lines.append(message);
    }

    // Static because a message handler is a plain function; the constructor clears it.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

}  // namespace pallix::test
