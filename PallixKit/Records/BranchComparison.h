#pragma once

#include "Records/ChangedFileStat.h"
#include "Records/CommitInfo.h"

#include <QList>

namespace pallix {

struct BranchComparison {
    QList<CommitInfo> onlyInBase;
    QList<CommitInfo> onlyInCompare;
    int equivalentCount = 0;  // commits whose change is on both sides
    QList<ChangedFileStat> files;

    bool operator==(const BranchComparison&) const = default;
};

}  // namespace pallix
