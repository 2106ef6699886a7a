#pragma once

#include "Records/CommitInfo.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pallix {

// Commit ids to their rows in a listing, keyed by the first 64 bits of the
// id. A hash of tens of thousands of string keys stalls the thread that adds
// a page for tens of milliseconds each time it grows; integer keys rehash in
// a fraction of that. The rare ids that share those bits with an earlier one
// (or are not hexadecimal) are kept by their whole text.
class CommitRowIndex {
public:
    void clear();
    // Indexes `commits` from `firstRow` on; an id listed twice keeps its first row.
    void addFrom(const QList<CommitInfo>& commits, qsizetype firstRow);
    // The row of `id` in `commits` (the list that was indexed), or -1.
    qsizetype rowOf(const QString& id, const QList<CommitInfo>& commits) const;

private:
    QHash<quint64, qsizetype> m_byPrefix;
    QHash<QString, qsizetype> m_byWholeId;
};

}  // namespace pallix
