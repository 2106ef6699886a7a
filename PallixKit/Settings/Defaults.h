#pragma once

#include <QByteArray>
#include <QString>
#include <QHash>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

namespace pallix {

// The per-user preferences store. The library's own keys carry a module
// prefix ("pallixkit." unless the application sets another at start), so that
// a host program can keep them apart from its own; the application and
// pallix-cli set it to "" and share plain keys.
class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    // Observers hear of every key this store sets or removes, on the thread
    // that changed it. Returns a token for removeObserver.
    using Observer = std::function<void(const QString& key)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

    bool boolValue(const QString& key, bool fallback) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    static QString modulePrefix();
    static void setModulePrefix(const QString& prefix);
    // `key` with the module prefix in front: what the library reads and writes.
    static QString moduleKey(const QString& key);

protected:
    // Implementations call this after every change.
    void notifyChanged(const QString& key) const;

private:
    std::map<int, Observer> m_observers;
    int m_lastObserver = 0;
};

// A store that lives only in memory: for tests, and where nothing may persist.
class InMemoryDefaults : public Defaults {
public:
    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QVariant> m_values;
};

}  // namespace pallix
