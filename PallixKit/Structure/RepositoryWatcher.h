#pragma once

#include "Core/DelayedCall.h"
#include "Core/SharedTask.h"
#include "Git/GitShell.h"
#include "Structure/ChangeWatcher.h"
#include "Structure/FileWatcher.h"
#include "Structure/RepositoryLayout.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pallix {

// Notices changes made outside the program to one repository or linked
// worktree (an editor saving, git in a terminal, another worktree moving a
// branch) and calls `onChange` once per burst. It asks git for the layout,
// watches the working tree (and the main repository's git directory for a
// linked worktree) and keeps only events that can change what the repository
// shows. When the system's watch limit is reached it polls status and refs
// instead, so nothing goes unnoticed.
class RepositoryWatcher : public QObject, public ChangeWatcher {
    Q_OBJECT

public:
    // Latency an open repository tab uses.
    static constexpr double tabLatency = 1.0;
    // Beyond this many folders, folders git ignores are not watched.
    static constexpr int largeTreeFolderCount = 20000;
    static constexpr std::chrono::milliseconds defaultPollInterval{5000};

    RepositoryWatcher(GitShell shell, double latency, std::function<void()> onChange, QObject* parent = nullptr);
    ~RepositoryWatcher() override;

    // Watchers for sessions: git runs through `runner`; the folder's
    // disappearance is reported to the session too.
    static ChangeWatcherFactory factory(std::shared_ptr<GitRunner> runner, double latency = tabLatency);

    // A newer start or a stop while git is asked for the layout wins.
    QCoro::Task<void> start() override;
    void stop() override;

    int generation() const { return m_generation; }
    const std::optional<RepositoryLayout>& layout() const { return m_layout; }
    // The running file watcher, if any.
    FileWatcher* watch() const { return m_watch.get(); }
    bool isPolling() const { return m_pollTimer.isActive(); }

    // Before start: test seams.
    void setWatchLimit(std::optional<int> limit) { m_watchLimit = limit; }
    void setPollInterval(std::chrono::milliseconds interval) { m_pollTimer.setInterval(interval); }
    void setDebounceFactory(std::function<std::unique_ptr<DelayedCall>()> factory)
    {
        m_debounceFactory = std::move(factory);
    }
    void setLargeTreeFolderCount(int count) { m_largeTreeFolderCount = count; }

Q_SIGNALS:
    // The watcher covers the tree (or what the limit allowed).
    void started();
    // Polling has its first fingerprint; later changes are noticed.
    void switchedToPolling();
    // The repository's folder is gone.
    void folderRemoved();

private:
    QCoro::Task<QList<QByteArray>> ignoredLargeFolders(const RepositoryLayout& layout);
    void startWatching(const RepositoryLayout& layout, QList<QByteArray> excluded);
    void switchToPolling();
    QCoro::Task<void> beginPolling();
    QCoro::Task<void> poll();
    QCoro::Task<QByteArray> fingerprint() const;
    void checkFolderRemoved();

    GitShell m_shell;
    double m_latency;
    std::function<void()> m_onChange;
    int m_generation = 0;
    std::optional<RepositoryLayout> m_layout;
    std::unique_ptr<FileWatcher> m_watch;
    std::optional<int> m_watchLimit;
    std::function<std::unique_ptr<DelayedCall>()> m_debounceFactory;
    int m_largeTreeFolderCount = largeTreeFolderCount;
    QTimer m_pollTimer;
    SharedTask m_polling;
    std::optional<QByteArray> m_lastFingerprint;
};

}  // namespace pallix
