#pragma once

#include "Parsers/DiffParser.h"
#include "Records/ChangedFileStat.h"
#include "Records/DiffResult.h"
#include "Records/DiffStats.h"
#include "Records/FileDiff.h"
#include "Records/FileRevision.h"
#include "Records/StatusEntry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace pallix {

// Reading changes: the diffs of the working copy, of commits,
// patches, statistics, and stored versions of a file.
class RepositoryDiffOperations {
public:
    virtual ~RepositoryDiffOperations() = default;

    // The change to one file of the working copy: index against work tree, or
    // HEAD against index when `staged`. An untracked file shows as wholly
    // added. No change gives an empty diff for the entry's path.
    virtual QCoro::Task<DiffResult> diff(StatusEntry entry, bool staged, bool ignoreWhitespace) = 0;
    // Every file a commit changed (a merge against its first parent).
    virtual QCoro::Task<QList<FileDiff>> diffForCommit(QString sha) = 0;
    // One file of a commit; an empty diff for the path when the commit left it alone.
    virtual QCoro::Task<DiffResult> diffForCommit(QString sha, QString path) = 0;
    // One file between two revisions.
    virtual QCoro::Task<DiffResult> diffBetween(QString from, QString to, QString path) = 0;
    // One file as `compared` changed it since it met `base` (from their merge base).
    virtual QCoro::Task<DiffResult> diffSinceMergeBase(QString base, QString compared, QString path) = 0;
    virtual QCoro::Task<QList<DiffParser::NameStatus>> filesInCommit(QString sha) = 0;
    // The patch text of `paths` on one side, binary changes included; on the
    // unstaged side untracked paths come as new files. Bytes, as git wrote them.
    virtual QCoro::Task<QByteArray> patch(QStringList paths, bool staged) = 0;
    virtual QCoro::Task<QList<ChangedFileStat>> numstat(QString range) = 0;
    virtual QCoro::Task<DiffStats> shortstat(QString range) = 0;
    // Every file path in the tree of a commit.
    virtual QCoro::Task<QStringList> treeFiles(QString sha) = 0;
    // A version of a file; none when that version does not exist (no such
    // conflict stage, not in the commit or the index, not on disk).
    virtual QCoro::Task<std::optional<QByteArray>> fileContents(QString path, FileRevision revision) = 0;
};

}  // namespace pallix
