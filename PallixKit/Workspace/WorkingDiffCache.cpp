/*
 * Keeps recent working-copy diffs in an LRU of at most 50 entries, keyed by path, side and
 * whitespace flag. A status reload raises the generation, which marks every kept entry as stale,
 * and drops each entry whose file's status changed or is no longer listed.
 */
#include "Workspace/WorkingDiffCache.h"

#include <QHash>

namespace pallix {

std::optional<WorkingDiffCache::Hit> WorkingDiffCache::lookup(const Key& key)
{
    const std::optional<Entry> entry = m_entries.value(key);
    if (!entry)
        return std::nullopt;
    // The hit is current only when the entry was stored with the generation the cache has now.
    return Hit{entry->diff, entry->generation == m_generation};
}

void WorkingDiffCache::store(Entry entry, const Key& key)
{
    m_entries.insert(key, std::move(entry));
}

void WorkingDiffCache::invalidate(const QList<StatusEntry>& statuses)
{
    // Raising the generation first means every entry that survives below will read as stale.
    ++m_generation;
    QHash<QString, const StatusEntry*> byPath;
    for (const StatusEntry& status : statuses)
        byPath.insert(status.path, &status);

    QList<Key> changed;
    for (const Key& key : m_entries.order()) {
        const Entry* entry = m_entries.peek(key);
        const StatusEntry* now = byPath.value(key.path);
        // A path missing from the new list leaves `now` null, so its entry is dropped too.
        const bool same = entry && now && now->id == entry->status.id && now->path == entry->status.path
                          && now->indexStatus == entry->status.indexStatus
                          && now->workdirStatus == entry->status.workdirStatus;
        if (!same)
            changed.append(key);
    }
    // Removal waits for this second loop so that `order()` is not changed while it is being
    // iterated.
    for (const Key& key : std::as_const(changed))
        m_entries.remove(key);
}

}  // namespace pallix
