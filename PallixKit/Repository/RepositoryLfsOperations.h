#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace pallix {

// Git LFS. Without git-lfs the commands fail with GitShellError::lfsNotInstalled.
class RepositoryLfsOperations {
public:
    virtual ~RepositoryLfsOperations() = default;

    // Tracks `pattern` with LFS and stages the changed .gitattributes.
    virtual QCoro::Task<void> lfsTrack(QString pattern) = 0;
    virtual QCoro::Task<void> lfsPull() = 0;
    virtual QCoro::Task<bool> isLFSInstalled() = 0;
    // Those of `paths` (relative to the root) that the attributes route
    // through the LFS filter, in the given order.
    virtual QCoro::Task<QStringList> lfsFiles(QStringList paths) = 0;
};

}  // namespace pallix
