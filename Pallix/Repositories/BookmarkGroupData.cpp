/*
 * Converts a bookmark group to and from its property-list dictionary with the same four keys each
 * way; reading goes through PlistFields, so a missing or mistyped key throws.
 */
#include "Repositories/BookmarkGroupData.h"

#include "Repositories/PlistFields.h"
#include "Repositories/RepositoryBookmarkData.h"

namespace pallix {

QVariant BookmarkGroupData::plistValue() const
{
    return QVariantMap{
        {QStringLiteral("id"), plistUuidString(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("sortOrder"), sortOrder},
        {QStringLiteral("isExpanded"), isExpanded},
    };
}

BookmarkGroupData BookmarkGroupData::fromPlistValue(const QVariant& value)
{
    // "group" names the record in PlistFields' error messages.
    const PlistFields fields(value, QStringLiteral("group"));
    return BookmarkGroupData{
        fields.uuid(QStringLiteral("id")),
        fields.string(QStringLiteral("name")),
        fields.integer(QStringLiteral("sortOrder")),
        fields.boolean(QStringLiteral("isExpanded")),
    };
}

}  // namespace pallix
