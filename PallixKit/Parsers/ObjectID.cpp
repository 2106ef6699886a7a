/*
 * Checks whether bytes form a full SHA-1 or SHA-256 object id in git's lowercase hex, and builds
 * an all-zero null id of matching length.
 */
#include "Parsers/ObjectID.h"

#include <algorithm>

namespace pallix::ObjectID {

namespace {

bool isLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool isFull(QByteArrayView text)
{
    return (text.size() == sha1Length || text.size() == sha256Length)
           && std::all_of(text.begin(), text.end(), isLowerHexDigit);
}

QString nullLike(QStringView sameRepositoryID)
{
    return QString(sameRepositoryID.size(), QLatin1Char('0'));
}

}  // namespace pallix::ObjectID
