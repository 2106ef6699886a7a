#pragma once

#include "Settings/Defaults.h"

#include <QMutex>
#include <QSettings>

#include <memory>

namespace pallix {

// The user's preferences in one INI file under the XDG config folder
// (~/.config/Pallix/Pallix.ini), shared by the application and pallix-cli.
// Safe to use from several threads: git runs read it while they start.
class SettingsDefaults : public Defaults {
public:
    SettingsDefaults();
    explicit SettingsDefaults(const QString& filePath);

    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    QString filePath() const;

    // QSettings reads "/" in a key as a group separator and folds repeated or
    // trailing ones, which would merge keys that end in different paths.
    static QString escapedKey(const QString& key);

private:
    mutable QMutex m_lock;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace pallix
