/*
 * Keeps preferences in an INI file through QSettings, either the per-user Pallix file or a file at
 * a given path. Every read syncs from disk first and every write syncs right after, all under one
 * mutex. Change notifications go out only after that lock is released.
 */
#include "Platform/SettingsDefaults.h"

namespace pallix {

SettingsDefaults::SettingsDefaults()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pallix"),
                                             QStringLiteral("Pallix")))
{
}

SettingsDefaults::SettingsDefaults(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// '%' is escaped first so the escapes added afterwards are not escaped again: "a/b%" becomes
// "a%2Fb%25", where the other order would turn "%2F" into "%252F".
QString SettingsDefaults::escapedKey(const QString& key)
{
    QString escaped = key;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25"));
    escaped.replace(QLatin1Char('/'), QLatin1String("%2F"));
    escaped.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return escaped;
}

std::optional<QVariant> SettingsDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_lock);
    // Another program (pallix-cli, a second window) may have changed the file.
    m_settings->sync();
    const QString stored = escapedKey(key);
    if (!m_settings->contains(stored))
        return std::nullopt;
    return m_settings->value(stored);
}

void SettingsDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_lock);
        m_settings->setValue(escapedKey(key), value);
        m_settings->sync();
    }
    // Notifying outside the lock lets a listener call value() without blocking on the
    // non-recursive mutex this thread still held.
    notifyChanged(key);
}

void SettingsDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_lock);
        m_settings->remove(escapedKey(key));
        m_settings->sync();
    }
    notifyChanged(key);
}

QString SettingsDefaults::filePath() const
{
    return m_settings->fileName();
}

}  // namespace pallix
