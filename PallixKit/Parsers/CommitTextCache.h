#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace pallix {

// Text that recurs across the commits of one listing, made once and shared by
// every record that holds it: names and email addresses (a project has far
// fewer people than commits), and each commit id, which its children name as
// a parent before the commit itself is listed. A full history then holds each
// of them once instead of once per mention.
class CommitTextCache {
public:
    // A name or email address.
    QString person(QByteArrayView bytes);
    // A parent id, shared with the other children of that parent and with
    // the parent's own record once it is listed.
    QString parentID(QByteArrayView hash);
    // A listed commit's own id.
    QString commitID(QByteArrayView hash);

private:
    QHash<QByteArray, QString> m_people;
    // Parents named by a listed child and not listed themselves yet.
    QHash<QByteArray, QString> m_awaited;
};

}  // namespace pallix
