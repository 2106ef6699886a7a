#pragma once

#include "Repositories/PlistFormatError.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace pallix {

// Loads and saves one value as a property-list file in one folder, the
// application's data folder unless told otherwise. A value travels as a
// QVariant tree (QVariantMap, QVariantList, QString, qint64, bool, double,
// QDateTime, QByteArray); a type T stored here offers
// `QVariant plistValue() const` and `static T fromPlistValue(const QVariant&)`,
// which throws PlistFormatError for a value it cannot read.
//
// A file that exists but cannot be read is never overwritten in place: the
// first save after such a load moves it aside as
// "<name>.unreadable-<UTC time>", so a list written by a newer version, or
// read during a disk hiccup, is still there to recover.
class PlistStore {
public:
    explicit PlistStore(QString folder = applicationFolder());

    // "Pallix" in the user's data folder (~/.local/share/Pallix, or under
    // XDG_DATA_HOME), whatever the running program is called: the command
    // line works on the same files as the application.
    static QString applicationFolder();

    const QString& folder() const { return m_folder; }
    QString filePath(const QString& fileName) const;

    // Nothing for a missing file; a failure is logged and gives nothing too.
    std::optional<QVariant> loadValue(const QString& fileName);
    // Makes the folder as needed and replaces the file atomically, as XML.
    // A failure is logged; returns whether the file was written.
    bool saveValue(const QVariant& value, const QString& fileName);

    template <typename T>
    std::optional<T> load(const QString& fileName);
    template <typename T>
    bool save(const T& value, const QString& fileName)
    {
        return saveValue(value.plistValue(), fileName);
    }

    // The property list's bytes, XML or binary, as a value; throws
    // PlistFormatError.
    static QVariant decode(const QByteArray& data);
    // The value as an XML property list; throws PlistFormatError for a
    // value a property list cannot hold.
    static QByteArray encode(const QVariant& value);

private:
    void noteLoadFailure(const QString& fileName, const QString& reason);
    bool moveUnreadableAside(const QString& fileName);

    QString m_folder;
    // Files whose last load failed: moved aside before they are written.
    QSet<QString> m_unreadable;
};

}  // namespace pallix

template <typename T>
std::optional<T> pallix::PlistStore::load(const QString& fileName)
{
    std::optional<QVariant> value = loadValue(fileName);
    if (!value)
        return std::nullopt;
    try {
        return T::fromPlistValue(*value);
    } catch (const PlistFormatError& error) {
        noteLoadFailure(fileName, error.description());
        return std::nullopt;
    }
}
