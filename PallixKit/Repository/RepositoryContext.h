#pragma once

#include "Git/GitNaming.h"
#include "Git/GitShell.h"

#include <QByteArray>
#include <QString>

namespace pallix {

// What one repository is: where it lives, the shell that runs git in it and
// the names the system uses inside it. A plain value, fixed once the
// repository is open; every area's commands hold a copy.
struct RepositoryContext {
    QString path;          // the top of the working tree
    QString displayName;   // the folder's name, for log lines
    QString gitDirectory;  // where git keeps its files (a linked worktree has its own)
    GitShell shell;
    GitNaming naming;

    // The display name as the last argument of every operation's log line.
    QByteArray logName() const { return displayName.toUtf8(); }
};

}  // namespace pallix
