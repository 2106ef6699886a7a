#pragma once

#include <QString>
#include <QStringList>

namespace pallix {

// The state of a CI run: still queued or running, or how it concluded.
enum class CIRunStatus { queued, inProgress, success, failure, cancelled, skipped, neutral };

QString ciRunStatusName(CIRunStatus status);
// A run that ended badly: what makes a branch "failing CI".
bool isFailure(CIRunStatus status);

// The latest CI outcome of one branch.
struct BranchCIStatus {
    QString branch;
    CIRunStatus status = CIRunStatus::queued;
    QString headSHA;
    QStringList workflows;
    QString url;

    // "CI passed", "CI failed: build, lint", ...
    QString summary() const;

    bool operator==(const BranchCIStatus&) const = default;
};

}  // namespace pallix
