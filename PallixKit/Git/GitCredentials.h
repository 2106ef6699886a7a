#pragma once

#include "Process/Environment.h"
#include "Records/HostingServiceKind.h"

#include <QList>
#include <QMutex>

#include <optional>

namespace pallix {

// Answers git's HTTPS user-name and password prompts for the hosts the user
// has accounts for. Git runs a small askpass script; the script finds the
// answer in variables of git's own environment, so secrets never touch a
// command line or a file. One instance serves the whole application run.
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

    // The user name git must send for an account of `kind`.
    static Entry entryFor(HostingServiceKind kind, const QString& host, const QString& accountUsername,
                          const QString& secret);

    void update(QList<Entry> entries);
    QList<Entry> entries() const;

    // GIT_ASKPASS and the PALLIX_CREDENTIAL_* variables; empty without entries
    // or when the script cannot be written.
    Environment environment();

    static QByteArray askpassScript();
    static QString scriptFileName();

private:
    std::optional<QString> ensureScript();  // call with the lock held

    mutable QMutex m_lock;
    QList<Entry> m_entries;
    QString m_requestedFolder;
    QString m_scriptFolder;
    QString m_scriptPath;
};

}  // namespace pallix
