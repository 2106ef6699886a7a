#pragma once

#include "Git/GitNetworkCommand.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

namespace pallix {

// Where a repository's remotes are, as its configuration says: remote URLs,
// the remotes branches fetch from and push to, URL rewriting and submodule
// URLs. Tells which URLs a network command contacts, so that credentials go
// only to those hosts.
class RemoteURLConfig {
public:
    // "config -z --get-regexp" for every key the answer depends on.
    static QStringList arguments();
    // The same for the submodule URLs of .gitmodules, which "submodule update
    // --init" copies into the configuration.
    static QStringList gitmodulesArguments();
    // The current branch's full ref name; nothing (and a failure) when detached.
    static QStringList currentBranchArguments();
    // The branch name in that output: the full ref name without "refs/heads/",
    // never git's short form, which turns into "heads/x" when a tag "x" exists
    // too. "HEAD" when detached.
    static QString currentBranchName(const QByteArray& output);

    // Reads the output of arguments() and of gitmodulesArguments().
    static RemoteURLConfig parse(const QByteArray& configOutput, const QByteArray& gitmodulesOutput = {});

    // The URLs `command` contacts, rewritten as git rewrites them.
    // `currentBranch` matters only when the command names no remote.
    QStringList urlsFor(const GitNetworkCommand& command, const QString& currentBranch) const;
    // Whether urlsFor() needs the current branch for `command`.
    bool needsCurrentBranch(const GitNetworkCommand& command) const;

private:
    QStringList urlsOfRemote(const QString& name, bool pushing) const;
    QString defaultRemote(GitNetworkCommand::DefaultRemote kind, const QString& currentBranch) const;
    QString rewritten(const QString& url, bool pushing) const;

    struct Remote {
        QStringList urls;
        QStringList pushURLs;
    };
    QMap<QString, Remote> m_remotes;
    QHash<QString, QString> m_branchRemotes;
    QHash<QString, QString> m_branchPushRemotes;
    QString m_pushDefault;
    QList<QPair<QString, QString>> m_insteadOf;      // (prefix, replacement)
    QList<QPair<QString, QString>> m_pushInsteadOf;  // (prefix, replacement)
    QStringList m_submoduleURLs;
};

}  // namespace pallix
