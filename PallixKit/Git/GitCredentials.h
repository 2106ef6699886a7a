#pragma once

#include "Process/Environment.h"
#include "Records/HostingServiceKind.h"

#include <QList>
#include <QMutex>
#include <QUrl>

#include <optional>

namespace pallix {

// Answers git's HTTPS user-name and password prompts for the hosts the user
// has accounts for. Git runs a small askpass script; the script finds the
// answer in variables of git's own environment, so secrets never touch a
// command line or a file. Only a command that talks to a remote gets them, and
// only the entries for the hosts it contacts (GitNetworkCommand): every other
// git process and hook runs without. One instance serves the whole
// application run; it removes its script, and the folder it made for it, when
// it goes away.
class GitCredentials {
public:
    struct Entry {
        QString host;
        QString username;
        QString secret;
        bool operator==(const Entry&) const = default;
    };

    // `scriptFolder`: where the script goes; empty means a folder only this
    // user can enter ($XDG_RUNTIME_DIR, else a new private temporary folder).
    // A folder that others can enter or write is never used.
    explicit GitCredentials(QString scriptFolder = {});
    ~GitCredentials();
    GitCredentials(const GitCredentials&) = delete;
    GitCredentials& operator=(const GitCredentials&) = delete;

    // The user name git must send for an account of `kind`.
    static Entry entryFor(HostingServiceKind kind, const QString& host, const QString& accountUsername,
                          const QString& secret);

    void update(QList<Entry> entries);
    QList<Entry> entries() const;

    // The entries for the hosts of `urls`: HTTPS URLs only, and clear-text
    // HTTP for the hosts in `clearTextHosts`. A host is compared with its port
    // when the URL names one, as git names it in its prompts.
    static QList<Entry> entriesFor(const QList<Entry>& entries, const QStringList& urls,
                                   const QStringList& clearTextHosts);

    // The host of `url` as git names it in its prompts: with the port only
    // when the URL gives one.
    static QString hostOf(const QUrl& url);

    // GIT_ASKPASS and the PALLIX_CREDENTIAL_* variables of entriesFor(); empty
    // when no entry is for those hosts or the script cannot be written.
    Environment environmentFor(const QStringList& urls, const QStringList& clearTextHosts);

    // Removes the script, and its folder when this instance made the folder.
    void removeScript();

    static QByteArray askpassScript();
    static QString scriptFileName();

private:
    std::optional<QString> ensureScript();  // call with the lock held

    mutable QMutex m_lock;
    QList<Entry> m_entries;
    QString m_requestedFolder;
    QString m_scriptFolder;
    QString m_scriptPath;
    bool m_madeScriptFolder = false;
};

}  // namespace pallix
