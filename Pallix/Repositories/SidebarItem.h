#pragma once

#include "Records/BranchInfo.h"
#include "Records/TagInfo.h"

#include <QString>

#include <optional>

namespace pallix {

// What the sidebar has selected and the content area shows.
struct SidebarItem {
    enum class Kind {
        branchStack,
        branch,
        remoteBranch,
        tag,
        workingCopy,
        history,
        stashes,
        reflog,
        blame,
        pullRequests,
        ci,
        branchesReview,
        stack,
        settings,
    };

    Kind kind = Kind::workingCopy;
    QString stackName;                 // branchStack
    std::optional<BranchInfo> branch;  // branch, remoteBranch
    std::optional<TagInfo> tag;        // tag

    bool operator==(const SidebarItem&) const = default;
};

}  // namespace pallix
