/*
 * Shared parts of the preferences store: observer tokens and notification, typed reads built on
 * the virtual value(), and the process-wide module prefix behind a mutex. InMemoryDefaults keeps
 * values in a hash and notifies observers after each set or remove.
 */
#include "Settings/Defaults.h"

#include <QHash>
#include <QMutex>

namespace pallix {

namespace {

QMutex prefixLock;
QString& prefixStorage()
{
    static QString prefix = QStringLiteral("pallixkit.");
    return prefix;
}

}  // namespace

int Defaults::addObserver(Observer observer)
{
    // Tokens start at 1 and only count up, so a token is not handed out twice by one store.
    m_observers.emplace(++m_lastObserver, std::move(observer));
    return m_lastObserver;
}

void Defaults::removeObserver(int token)
{
    // An unknown or already removed token erases nothing.
    m_observers.erase(token);
}

void Defaults::notifyChanged(const QString& key) const
{
    // An observer may remove itself while it is told.
    const std::map<int, Observer> observers = m_observers;
    // Iterating a copy means an observer removed during this round is still called in it, and one
    // added is not.
    for (const auto& [token, observer] : observers)
        observer(key);
}

bool Defaults::boolValue(const QString& key, bool fallback) const
{
    const std::optional<QVariant> stored = value(key);
    // The fallback applies only to an absent key; a stored value that does not convert reads as
    // false.
    return stored ? stored->toBool() : fallback;
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    const std::optional<QVariant> stored = value(key);
    if (!stored)
        return std::nullopt;
    return stored->toByteArray();
}

QString Defaults::modulePrefix()
{
    QMutexLocker lock(&prefixLock);
    return prefixStorage();
}

void Defaults::setModulePrefix(const QString& prefix)
{
    QMutexLocker lock(&prefixLock);
    prefixStorage() = prefix;
}

QString Defaults::moduleKey(const QString& key)
{
    return modulePrefix() + key;
}

std::optional<QVariant> InMemoryDefaults::value(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

void InMemoryDefaults::setValue(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
    notifyChanged(key);
}

void InMemoryDefaults::remove(const QString& key)
{
    m_values.remove(key);
    // Observers are told even when the key was not stored.
    notifyChanged(key);
}

}  // namespace pallix
