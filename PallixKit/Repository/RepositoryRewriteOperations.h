#pragma once

#include "Records/RebaseStep.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

namespace pallix {

// Rewriting the current branch's history without an editor.
class RepositoryRewriteOperations {
public:
    virtual ~RepositoryRewriteOperations() = default;

    // Replays `steps` in order onto `onto` (from the first commit when none is
    // given). A stop on a conflict fails with rebaseStopped and leaves the
    // rebase in progress for the user.
    virtual QCoro::Task<void> rebaseInteractive(std::optional<QString> onto, QList<RebaseStep> steps) = 0;

    // The rewrites below take full commit hashes on the current branch. When a
    // later commit would conflict with the change, nothing is changed and they
    // fail with historyRewriteConflict.

    // One commit folds into its parent; several fold into the oldest of them,
    // each into the commit before it. The result gets `message` when given,
    // else git's combination of the messages.
    virtual QCoro::Task<void> squashCommits(QStringList shas, std::optional<QString> message) = 0;
    virtual QCoro::Task<void> rewordCommit(QString sha, QString newMessage) = 0;
    virtual QCoro::Task<void> dropCommit(QString sha) = 0;
};

}  // namespace pallix
