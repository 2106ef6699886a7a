#pragma once

#include <QDateTime>
#include <QString>

namespace pallix {

struct ReflogEntry {
    int id = 0;  // position in the listing, newest first: N of "HEAD@{N}"
    QString oldSHA;  // all zeros, as long as newSHA, when the commit has no parent
    QString newSHA;
    QString committerName;
    QString committerEmail;
    QDateTime date;
    QString message;

    bool operator==(const ReflogEntry&) const = default;
};

}  // namespace pallix
