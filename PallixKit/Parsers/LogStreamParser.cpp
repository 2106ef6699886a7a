/*
 * Buffers log bytes across feed() calls and parses only the prefix that holds whole records. The
 * unfinished tail stays in m_pending until a later chunk or finish() completes it.
 */
#include "Parsers/LogStreamParser.h"

#include "Parsers/LogParser.h"

namespace pallix {

QList<CommitInfo> LogStreamParser::feed(QByteArrayView chunk)
{
    m_pending.append(chunk);
    const qsizetype complete = LogParser::completeRecordsLength(m_pending);
    if (complete == 0)
        return {};
    QList<CommitInfo> commits = LogParser::parseSharing(QByteArrayView(m_pending).first(complete), m_cache);
    m_pending.remove(0, complete);
    return commits;
}

QList<CommitInfo> LogStreamParser::finish()
{
    // Whatever is left goes to the parser as it stands, and a malformed remainder is skipped
    // there.
    QList<CommitInfo> commits = LogParser::parseSharing(QByteArrayView(m_pending), m_cache);
    m_pending.clear();
    return commits;
}

}  // namespace pallix
