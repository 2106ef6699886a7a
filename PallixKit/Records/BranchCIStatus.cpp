/*
 * Maps each CI run state to its enumerator's spelling and to a short sentence for display, with
 * the workflow names appended when any are listed.
 */
#include "Records/BranchCIStatus.h"

namespace pallix {

QString ciRunStatusName(CIRunStatus status)
{
    switch (status) {
    case CIRunStatus::queued: return QStringLiteral("queued");
    case CIRunStatus::inProgress: return QStringLiteral("inProgress");
    case CIRunStatus::success: return QStringLiteral("success");
    case CIRunStatus::failure: return QStringLiteral("failure");
    case CIRunStatus::cancelled: return QStringLiteral("cancelled");
    case CIRunStatus::skipped: return QStringLiteral("skipped");
    case CIRunStatus::neutral: return QStringLiteral("neutral");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer: the name
    // is then empty.
    return {};
}

bool isFailure(CIRunStatus status)
{
    // Only failure counts: cancelled, skipped and neutral runs do not make a branch failing.
    return status == CIRunStatus::failure;
}

QString BranchCIStatus::summary() const
{
    QString text;
    switch (status) {
    case CIRunStatus::queued: text = QStringLiteral("CI is queued"); break;
    case CIRunStatus::inProgress: text = QStringLiteral("CI is running"); break;
    case CIRunStatus::success: text = QStringLiteral("CI passed"); break;
    case CIRunStatus::failure: text = QStringLiteral("CI failed"); break;
    case CIRunStatus::cancelled: text = QStringLiteral("CI was cancelled"); break;
    // Skipped and neutral runs read the same.
    case CIRunStatus::skipped:
    case CIRunStatus::neutral: text = QStringLiteral("CI didn't run"); break;
    }
    // With no workflows the sentence ends without a colon, as in "CI passed".
    if (!workflows.isEmpty())
        text += QStringLiteral(": ") + workflows.join(QStringLiteral(", "));
    return text;
}

}  // namespace pallix
