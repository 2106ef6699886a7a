/*
 * Gives each checks state its enumerator's spelling; a value outside the enumeration gives an
 * empty string.
 */
#include "Records/BranchPullRequest.h"

namespace pallix {

QString prChecksStatusName(PRChecksStatus status)
{
    switch (status) {
    case PRChecksStatus::pending: return QStringLiteral("pending");
    case PRChecksStatus::passing: return QStringLiteral("passing");
    case PRChecksStatus::failing: return QStringLiteral("failing");
    case PRChecksStatus::none: return QStringLiteral("none");
    }
    return {};
}

}  // namespace pallix
