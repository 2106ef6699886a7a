#pragma once

#include <QHash>
#include <QList>

#include <optional>
#include <utility>

namespace pallix {

// A map of at most `capacity` entries that, when full, forgets the entry
// used least recently. The diff, detail, blame and syntax caches of the
// screens are these, each with its own capacity.
template <typename Key, typename Value>
class LRUCache {
public:
    explicit LRUCache(qsizetype capacity) : m_capacity(capacity) {}

    qsizetype capacity() const { return m_capacity; }
    qsizetype size() const { return m_storage.size(); }
    bool contains(const Key& key) const { return m_storage.contains(key); }
    // Least recently used first.
    const QList<Key>& order() const { return m_order; }

    // The value, which becomes the most recently used.
    std::optional<Value> value(const Key& key)
    {
        const auto found = m_storage.constFind(key);
        if (found == m_storage.cend())
            return std::nullopt;
        touch(key);
        return *found;
    }

    // The value without making it the most recently used.
    const Value* peek(const Key& key) const
    {
        const auto found = m_storage.constFind(key);
        return found == m_storage.cend() ? nullptr : &*found;
    }

    void insert(const Key& key, Value value)
    {
        const bool isNew = !m_storage.contains(key);
        m_storage.insert(key, std::move(value));
        if (!isNew) {
            touch(key);
            return;
        }
        m_order.append(key);
        if (m_order.size() > m_capacity)
            m_storage.remove(m_order.takeFirst());
    }

    // Changes the cached value in place, starting from `fallback` when none
    // is cached; the entry becomes the most recently used.
    template <typename Change>
    void update(const Key& key, Value fallback, Change&& change)
    {
        Value value = this->value(key).value_or(std::move(fallback));
        change(value);
        insert(key, std::move(value));
    }

    void remove(const Key& key)
    {
        m_storage.remove(key);
        m_order.removeAll(key);
    }

    void clear()
    {
        m_storage.clear();
        m_order.clear();
    }

private:
    void touch(const Key& key)
    {
        if (!m_order.isEmpty() && m_order.last() == key)
            return;
        m_order.removeOne(key);
        m_order.append(key);
    }

    qsizetype m_capacity;
    QHash<Key, Value> m_storage;
    QList<Key> m_order;
};

}  // namespace pallix
