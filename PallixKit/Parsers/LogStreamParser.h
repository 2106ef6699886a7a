#pragma once

#include "Parsers/CommitTextCache.h"
#include "Records/CommitInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace pallix {

// Turns a log listing that arrives in pieces of any size into commits as soon
// as each record is whole. Not thread-safe; one listing per parser.
class LogStreamParser {
public:
    // The commits whose records `chunk` completed.
    QList<CommitInfo> feed(QByteArrayView chunk);
    // The commits of what is left once the listing has ended.
    QList<CommitInfo> finish();

private:
    QByteArray m_pending;
    CommitTextCache m_cache;
};

}  // namespace pallix
