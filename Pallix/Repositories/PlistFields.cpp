/*
 * Reads a property-list dictionary's fields with their types checked. The constructor refuses
 * anything but a map. Every getter goes through required, which throws PlistFormatError when the
 * key is absent or of another type, with a message such as: the group's "name" is not a string.
 */
#include "Repositories/PlistFields.h"

#include "Repositories/PlistFormatError.h"

namespace pallix {

PlistFields::PlistFields(const QVariant& value, QString record) : m_record(std::move(record))
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw PlistFormatError(QStringLiteral("a %1 is not a dictionary").arg(m_record));
    m_map = value.toMap();
}

void PlistFields::fail(const QString& key, const char* typeName) const
{
    throw PlistFormatError(
        QStringLiteral("the %1's \"%2\" is not a %3").arg(m_record, key, QString::fromLatin1(typeName)));
}

QVariant PlistFields::required(const QString& key, QMetaType::Type type, const char* typeName) const
{
    const auto it = m_map.constFind(key);
    // The type must match exactly; integers must arrive as LongLong, which is what PlistStore's
    // reader produces.
    if (it == m_map.cend() || it->typeId() != type)
        fail(key, typeName);
    return *it;
}

QString PlistFields::string(const QString& key) const
{
    return required(key, QMetaType::QString, "string").toString();
}

QUuid PlistFields::uuid(const QString& key) const
{
    // Text that QUuid cannot parse gives a null id, reported as not a UUID.
    const QUuid id(string(key));
    if (id.isNull())
        fail(key, "UUID");
    return id;
}

QDateTime PlistFields::date(const QString& key) const
{
    return required(key, QMetaType::QDateTime, "date").toDateTime();
}

qint64 PlistFields::integer(const QString& key) const
{
    return required(key, QMetaType::LongLong, "integer").toLongLong();
}

bool PlistFields::boolean(const QString& key) const
{
    return required(key, QMetaType::Bool, "boolean").toBool();
}

QVariantList PlistFields::list(const QString& key) const
{
    return required(key, QMetaType::QVariantList, "list").toList();
}

std::optional<QDateTime> PlistFields::optionalDate(const QString& key) const
{
    // Only an absent key gives nothing; a present key of the wrong type still throws.
    if (!m_map.contains(key))
        return std::nullopt;
    return date(key);
}

std::optional<QUuid> PlistFields::optionalUuid(const QString& key) const
{
    if (!m_map.contains(key))
        return std::nullopt;
    return uuid(key);
}

}  // namespace pallix
