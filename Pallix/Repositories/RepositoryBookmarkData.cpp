/*
 * Turns a repository bookmark into the dictionary a property list holds and reads one back.
 * Optional fields travel as keys that are there or absent, and UUIDs travel as upper-case strings.
 */
#include "Repositories/RepositoryBookmarkData.h"

#include "Repositories/PlistFields.h"

namespace pallix {

// QUuid::WithoutBraces drops the surrounding braces and toUpper raises the hex letters, so ids
// written by this code all share one spelling.
QString plistUuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QVariant RepositoryBookmarkData::plistValue() const
{
    QVariantMap map{
        {QStringLiteral("id"), plistUuidString(id)},
        {QStringLiteral("path"), path},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("addedDate"), addedDate},
        {QStringLiteral("sortOrder"), sortOrder},
    };
    // An absent optional adds no key at all, rather than an empty value.
    if (lastOpenedDate)
        map.insert(QStringLiteral("lastOpenedDate"), *lastOpenedDate);
    if (groupID)
        map.insert(QStringLiteral("groupID"), plistUuidString(*groupID));
    return map;
}

RepositoryBookmarkData RepositoryBookmarkData::fromPlistValue(const QVariant& value)
{
    const PlistFields fields(value, QStringLiteral("bookmark"));
    // The braced values fill the struct's fields in declaration order: id, path, displayName,
    // addedDate, lastOpenedDate, sortOrder, groupID. A reordered field would silently take the
    // wrong value.
    return RepositoryBookmarkData{
        fields.uuid(QStringLiteral("id")),
        fields.string(QStringLiteral("path")),
        fields.string(QStringLiteral("displayName")),
        fields.date(QStringLiteral("addedDate")),
        fields.optionalDate(QStringLiteral("lastOpenedDate")),
        fields.integer(QStringLiteral("sortOrder")),
        fields.optionalUuid(QStringLiteral("groupID")),
    };
}

}  // namespace pallix
