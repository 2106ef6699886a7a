#pragma once

#include "Process/GitRunner.h"

#include <memory>

namespace pallix {

// Paths named from outside for a write in the work tree (a move, a restore),
// checked before anything is written. A path has to stay inside the tree and
// out of .git, and may not lead through a symbolic link: a committed link
// would carry the write to wherever it points. The last component may be a
// link; it is the item itself, which callers move or replace, never write
// through.
class WorkTreePaths {
public:
    WorkTreePaths(QString root, std::shared_ptr<GitRunner> runner);

    // `path`, relative to the top of the work tree, cleaned ("a/./b" is
    // "a/b"). An absolute path, one that leads out ("../x", "a/../../x"), one
    // in .git, and one whose folders include a symbolic link are refused.
    QCoro::Task<QString> checked(QString path) const;
    // Where a checked path is on disk.
    QString absolute(const QString& relative) const;

private:
    QString m_root;
    std::shared_ptr<GitRunner> m_runner;
};

}  // namespace pallix
