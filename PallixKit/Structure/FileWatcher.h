#pragma once

#include "Core/DelayedCall.h"
#include "Structure/FileEventFilter.h"
#include "Structure/InotifyTree.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace pallix {

// Watches folder trees and calls its handler once per burst of relevant
// changes. Events are read on a thread of the watcher's own and gathered for
// `latency` seconds; a batch with a relevant path (re)arms a 0.3-second
// debounce, so the handler runs on the owner's thread 0.3 s after the last
// relevant batch. Destroying the watcher stops it.
class FileWatcher : public QObject {
    Q_OBJECT

public:
    using Predicate = FileEventFilter::Predicate;
    static constexpr std::chrono::milliseconds debounceInterval{300};

    // `isRelevant` runs on the watcher's reading thread.
    FileWatcher(QList<QByteArray> paths, double latency, Predicate isRelevant, std::function<void()> handler,
                QObject* parent = nullptr);
    ~FileWatcher() override;

    // Before start: folders not to watch (as given, like the paths).
    void setExcludedPaths(QList<QByteArray> paths) { m_excludedPaths = std::move(paths); }
    // Before start: a watch limit lower than the system's (tests).
    void setWatchLimit(std::optional<int> limit) { m_watchLimit = limit; }
    // Before start: how the debounce waits (tests run it themselves).
    void setDebounce(std::unique_ptr<DelayedCall> debounce) { m_debounce = std::move(debounce); }

    const QList<QByteArray>& paths() const { return m_paths; }
    const QList<QByteArray>& excludedPaths() const { return m_excludedPaths; }
    bool isRunning() const { return m_reader.joinable(); }
    // Whether the debounced handler call is waiting to run.
    bool isHandlerPending() const { return m_debounce->isPending(); }

    // False (and logged) when the event stream could not be created.
    bool start();
    void stop();

Q_SIGNALS:
    // Every folder present at the start has its watch (or the limit was hit).
    void ready();
    // One delivered batch: how many events it held and how many mattered.
    void batchObserved(int events, int relevant);
    // The system's watch limit stopped the watcher from covering everything;
    // the watches it has stay. Emitted once.
    void watchLimitReached();
    // A watched folder itself was deleted or moved away.
    void rootRemoved();

private:
    void readEvents(std::shared_ptr<InotifyTree> tree, const FileEventFilter& filter, int wakeFd);
    void deliver(const FileEventFilter& filter, const InotifyTree::Batch& batch);
    void reportWatchLimit(const InotifyTree& tree);
    void receive(int events, int relevant, bool lostRoot);
    QList<std::pair<QByteArray, QByteArray>> resolvedPaths() const;

    QList<QByteArray> m_paths;
    std::chrono::milliseconds m_latency;
    Predicate m_isRelevant;
    std::function<void()> m_handler;
    QList<QByteArray> m_excludedPaths;
    std::optional<int> m_watchLimit;
    std::unique_ptr<DelayedCall> m_debounce;
    std::thread m_reader;
    int m_wakeFd = -1;
};

}  // namespace pallix
