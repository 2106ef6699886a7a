#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace pallix {

// The fields of one record read from a property-list dictionary, each
// checked for its type. A required field that is missing or of another type
// throws PlistFormatError naming the record and the key, so a damaged file is
// refused as a whole rather than half read.
class PlistFields {
public:
    // `record` names the record in messages ("bookmark").
    PlistFields(const QVariant& value, QString record);

    QString string(const QString& key) const;
    QUuid uuid(const QString& key) const;
    QDateTime date(const QString& key) const;
    qint64 integer(const QString& key) const;
    bool boolean(const QString& key) const;
    QVariantList list(const QString& key) const;

    std::optional<QDateTime> optionalDate(const QString& key) const;
    std::optional<QUuid> optionalUuid(const QString& key) const;

private:
    QVariant required(const QString& key, QMetaType::Type type, const char* typeName) const;
    [[noreturn]] void fail(const QString& key, const char* typeName) const;

    QVariantMap m_map;
    QString m_record;
};

}  // namespace pallix
