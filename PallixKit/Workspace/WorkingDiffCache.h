#pragma once

#include "Records/DiffResult.h"
#include "Records/StatusEntry.h"
#include "Structure/LRUCache.h"
#include "Workspace/DiffSide.h"

#include <QList>

#include <optional>

namespace pallix {

// The working-copy diffs shown most recently, so that a file selected again
// shows its diff at once while a fresh one is read. Each entry remembers the
// file's status it was read under: a status reload drops the entries whose
// file changed status and marks the rest as to be read again.
class WorkingDiffCache {
public:
    struct Key {
        QString path;
        DiffSide side = DiffSide::unstaged;
        bool ignoreWhitespace = false;

        bool operator==(const Key&) const = default;
    };

    struct Entry {
        DiffResult diff;
        StatusEntry status;
        qint64 generation = 0;  // the cache's generation when the read started
    };

    struct Hit {
        DiffResult diff;
        bool isCurrent = false;  // read since the last status reload
    };

    static constexpr qsizetype capacity = 50;

    // A hit also makes the key the most recently used.
    std::optional<Hit> lookup(const Key& key);
    void store(Entry entry, const Key& key);
    // After every status reload, with the new status list.
    void invalidate(const QList<StatusEntry>& statuses);

    qint64 generation() const { return m_generation; }
    // Least recently used first.
    const QList<Key>& keys() const { return m_entries.order(); }

private:
    LRUCache<Key, Entry> m_entries{capacity};
    qint64 m_generation = 0;
};

inline size_t qHash(const WorkingDiffCache::Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.path, int(key.side), key.ignoreWhitespace);
}

}  // namespace pallix
