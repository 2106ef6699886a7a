#include "Parsers/CommitTextCache.h"

#include "Parsers/ByteSplitter.h"

namespace pallix {

namespace {

// Bounds what an odd history (every commit by someone new) can make the
// cache hold; sharing then starts over.
constexpr qsizetype maxPeople = 20000;

// A key that points into the listing, for a look-up that copies nothing.
QByteArray lookupKey(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

}  // namespace

QString CommitTextCache::person(QByteArrayView bytes)
{
    const auto known = m_people.constFind(lookupKey(bytes));
    if (known != m_people.cend())
        return known.value();
    if (m_people.size() >= maxPeople)
        m_people.clear();
    const QString text = utf8(bytes);
    m_people.insert(bytes.toByteArray(), text);
    return text;
}

QString CommitTextCache::parentID(QByteArrayView hash)
{
    const auto known = m_awaited.constFind(lookupKey(hash));
    if (known != m_awaited.cend())
        return known.value();
    // Hashes are plain ASCII: Latin-1 decoding is exact and cheaper than UTF-8.
    const QString id = QString::fromLatin1(hash);
    m_awaited.insert(hash.toByteArray(), id);
    return id;
}

QString CommitTextCache::commitID(QByteArrayView hash)
{
    const auto awaited = m_awaited.find(lookupKey(hash));
    if (awaited == m_awaited.end())
        return QString::fromLatin1(hash);
    const QString id = awaited.value();
    m_awaited.erase(awaited);
    return id;
}

}  // namespace pallix
