#pragma once

#include "Records/CommitInfo.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace pallix {

// Making commits.
class RepositoryCommitOperations {
public:
    virtual ~RepositoryCommitOperations() = default;

    // Commits the index, or replaces HEAD when `amend`, and returns the new
    // commit as read back from git. `message` is the subject; a `body` that is
    // not blank follows it after an empty line. `sign` signs with the
    // configured key, `signOff` adds a Signed-off-by trailer. A blank message
    // fails with GitRepositoryError::invalidCommitMessage before git runs.
    virtual QCoro::Task<CommitInfo> commit(QString message, QString body, bool amend, bool sign, bool signOff) = 0;
};

}  // namespace pallix
