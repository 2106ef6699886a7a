#pragma once

#include "Records/CommitInfo.h"

#include <QList>
#include <QStringList>

namespace pallix::test {

// Commits that carry nothing but their ids, in the order given.
inline QList<CommitInfo> commitsWithIds(const QStringList& ids)
{
    QList<CommitInfo> commits;
    for (const QString& id : ids) {
        CommitInfo commit;
        commit.id = id;
        commits.append(commit);
    }
    return commits;
}

}  // namespace pallix::test
