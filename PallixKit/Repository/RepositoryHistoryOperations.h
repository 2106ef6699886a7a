#pragma once

#include "Records/BranchComparison.h"
#include "Records/CommitInfo.h"
#include "Records/ReflogEntry.h"
#include "Records/WriteOptions.h"
#include "Repository/CommitStream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace pallix {

// Commits: reading the history, making commits, moving the branch back, and
// exporting commits as patches or archives.
class RepositoryHistoryOperations {
public:
    virtual ~RepositoryHistoryOperations() = default;

    virtual QCoro::Task<QList<CommitInfo>> log(int maxCount, int skip, std::optional<QString> branch) = 0;
    // The whole history of `branch` (HEAD when none) in log()'s order, read
    // by one git process as it writes it; taking `n` commits at a time gives
    // the pages log(n, skip, branch) gives while nothing changes.
    virtual std::shared_ptr<CommitStream> logStream(std::optional<QString> branch) = 0;
    virtual QCoro::Task<QList<CommitInfo>> fileLog(QString path, int maxCount) = 0;
    virtual QCoro::Task<CommitInfo> commitDetail(QString sha) = 0;
    // Commit ids reachable from `tip` but not from `base`, newest first.
    virtual QCoro::Task<QStringList> commitIDs(QString base, QString tip) = 0;
    virtual QCoro::Task<bool> isAncestor(QString ancestor, QString descendant) = 0;
    virtual QCoro::Task<std::optional<QString>> forkPoint(QString upstream, QString branch) = 0;
    virtual QCoro::Task<std::optional<QString>> nameRelativeToRefs(QString sha) = 0;
    virtual QCoro::Task<QList<ReflogEntry>> reflog(int maxCount) = 0;
    virtual QCoro::Task<BranchComparison> compareBranches(QString base, QString compare) = 0;

    // Commits the index, or replaces HEAD when `amend`, and returns the new
    // commit as read back from git. `message` is the subject; a `body` that is
    // not blank follows it after an empty line. `sign` signs with the
    // configured key, `signOff` adds a Signed-off-by trailer. A blank message
    // fails with GitRepositoryError::invalidCommitMessage before git runs.
    virtual QCoro::Task<CommitInfo> commit(QString message, QString body, bool amend, bool sign, bool signOff) = 0;
    // Moves the current branch to `sha`.
    virtual QCoro::Task<void> resetToCommit(QString sha, ResetMode mode) = 0;

    // The mail-style patch of each commit, in the given order, concatenated.
    virtual QCoro::Task<QByteArray> formatPatches(QStringList shas) = 0;
    // Writes the tree of `revision` to `file`; git picks the format from the
    // file's extension (".zip", ".tar.gz", ...).
    virtual QCoro::Task<void> archive(QString revision, QString file) = 0;
};

}  // namespace pallix
