#pragma once

#include <QString>

namespace pallix {

// What the two sides of a conflict are called while a merge, rebase,
// cherry-pick or revert is in progress ("main", "feature").
struct OperationContext {
    QString oursLabel;
    QString theirsLabel;

    bool operator==(const OperationContext&) const = default;
};

}  // namespace pallix
