#pragma once

#include "Git/GitShell.h"

namespace pallix::cli {

// Builds a small repository that shows most of what Pallix reads: branches
// (one stack of three), annotated and lightweight tags, a remote that main is
// ahead of, a stash, and staged, unstaged and untracked changes. Identities and
// dates are fixed, so the commit ids are the same on every machine.
class DemoRepository {
public:
    // `path` must not exist or be an empty folder.
    static QCoro::Task<void> create(QString path);

private:
    explicit DemoRepository(const QString& path);

    // One step of the script: write a file, run git, or both (file first).
    struct Step {
        QString file;
        QByteArray content;
        QStringList git;
        bool tick = false;  // advance the clock first, so the step gets a new date
    };
    static QList<Step> script(const QString& remote);

    QCoro::Task<void> build();
    void writeFile(const QString& relativePath, const QByteArray& content) const;
    Environment pinnedEnvironment() const;

    QString m_path;
    GitShell m_shell;
    int m_clock = 0;
};

}  // namespace pallix::cli
