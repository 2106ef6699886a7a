#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace pallix::ObjectID {

// Hexadecimal digits in a full object id. A repository uses one length
// throughout: SHA-1 (the default) or SHA-256 (`git init --object-format=sha256`).
constexpr qsizetype sha1Length = 40;
constexpr qsizetype sha256Length = 64;

// Whether `text` is a whole object id as git prints it: 40 or 64 lowercase
// hexadecimal digits.
bool isFull(QByteArrayView text);

// git's null id ("no object") for the repository that `sameRepositoryID`
// comes from: all zeros, as many as that id has digits.
QString nullLike(QStringView sameRepositoryID);

}  // namespace pallix::ObjectID
