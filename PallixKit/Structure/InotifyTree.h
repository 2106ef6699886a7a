#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace pallix {

// inotify over whole folder trees. inotify watches one folder, not the folders
// below it, so every folder gets a watch of its own: folders created or moved
// in later get theirs as they appear, and the map from watch to path follows
// folders that move and forgets folders that go. Not thread-safe: one thread
// adds trees and reads events.
class InotifyTree {
public:
    // What one read of the queue gave.
    struct Batch {
        QList<QByteArray> paths;
        // The kernel dropped events: anything may have changed.
        bool overflowed = false;
        // A watched root itself was deleted or moved away.
        bool rootRemoved = false;

        bool isEmpty() const { return paths.isEmpty() && !overflowed && !rootRemoved; }
    };

    // `watchLimit` stands in for the system's limit (tests set it low).
    explicit InotifyTree(std::optional<int> watchLimit = std::nullopt);
    ~InotifyTree();
    InotifyTree(const InotifyTree&) = delete;
    InotifyTree& operator=(const InotifyTree&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Readable when events are queued; non-blocking.
    int fileDescriptor() const { return m_fd; }

    // Folders (resolved paths) not watched, nor anything below them.
    void setExcluded(QSet<QByteArray> folders) { m_excluded = std::move(folders); }
    // Watches `root` (a resolved path) and every folder below it.
    void addRoot(const QByteArray& root);
    // Reads every queued event into `batch`.
    void readInto(Batch& batch);

    int watchCount() const { return int(m_pathByWatch.size()); }
    // The limit stopped a watch from being added; watches made before stay.
    bool hasReachedWatchLimit() const { return m_reachedLimit; }
    // The system's limit, as fs.inotify.max_user_watches says.
    static std::optional<int> systemWatchLimit();

private:
    // With `found`, every path below `root` is added there.
    void addTree(const QByteArray& root, QList<QByteArray>* found = nullptr);
    bool addWatch(const QByteArray& folder);
    void renameTree(const QByteArray& from, const QByteArray& to);
    void forgetTree(const QByteArray& folder);
    void handleEvent(int watch, quint32 mask, quint32 cookie, const QByteArray& name, Batch& batch);

    int m_fd = -1;
    std::optional<int> m_watchLimit;
    bool m_reachedLimit = false;
    QSet<QByteArray> m_excluded;
    QSet<QByteArray> m_roots;
    QHash<int, QByteArray> m_pathByWatch;
    QHash<QByteArray, int> m_watchByPath;
    // Folders moved away in this read whose arrival has not been seen yet.
    QHash<quint32, QByteArray> m_movedAway;
};

}  // namespace pallix
