#pragma once

#include <QDir>
#include <QString>

namespace pallix::OnePassword {

// Where 1Password for Linux puts its SSH agent socket, under the home folder.
inline QString agentSocketPath(const QString& homeDirectory)
{
    return QDir(homeDirectory).filePath(QStringLiteral(".1password/agent.sock"));
}

// 1Password's SSH signing program.
inline QString sshSignProgram()
{
    return QStringLiteral("/opt/1Password/op-ssh-sign");
}

}  // namespace pallix::OnePassword
