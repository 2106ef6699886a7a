#pragma once

#include "Records/CommitInfo.h"
#include "Records/FileDiff.h"
#include "Records/RebaseStep.h"
#include "Records/WriteOptions.h"
#include "Repository/CommitStream.h"
#include "Workspace/HistoryAction.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace pallix {

// What the user filled in for an action before confirming it.
struct HistoryActionInput {
    QString name;  // the new branch or tag
    QString message;  // the tag's annotation, the reword's or squash's new message
    bool checkout = false;  // check the new branch out
    ResetMode resetMode = ResetMode::mixed;
    QList<RebaseStep> rebaseSteps;  // the interactive rebase's plan, onto the action's commit
};

// What the history screen reads and does.
class HistorySource {
public:
    virtual ~HistorySource() = default;

    virtual std::shared_ptr<CommitStream> logStream(std::optional<QString> branch) = 0;
    virtual QCoro::Task<CommitInfo> commitDetail(QString sha) = 0;
    virtual QCoro::Task<QList<FileDiff>> commitDiffs(QString sha) = 0;
    virtual QCoro::Task<QStringList> treeFiles(QString sha) = 0;
    // Commits reachable from `tip` but not from `base`.
    virtual QCoro::Task<QStringList> commitIDs(QString base, QString tip) = 0;

    // Writes the commits' patches, in the given order, to `file`.
    virtual QCoro::Task<void> exportPatches(QStringList shas, QString file) = 0;
    // Writes the commit's files to `file` as an archive.
    virtual QCoro::Task<void> exportFiles(QString sha, QString file) = 0;

    // Carries out an action on the repository.
    virtual QCoro::Task<void> perform(HistoryAction action, HistoryActionInput input) = 0;

    // Whether reading history is slow here for a reason git's own
    // maintenance removes, and that maintenance. None by default.
    virtual QCoro::Task<bool> historyLoadsSlowly();
    virtual QCoro::Task<void> speedUpHistory();
};

}  // namespace pallix
