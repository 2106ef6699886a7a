#pragma once

#include <QString>

#include <optional>

namespace pallix {

// How a pull request's checks stand, as the hosting service reports them.
enum class PRChecksStatus { pending, passing, failing, none };

QString prChecksStatusName(PRChecksStatus status);

// A hosting service's pull request as one branch sees it: what the sidebar and
// the stacks show next to the branch.
struct BranchPullRequest {
    int number = 0;
    QString title;
    QString headBranch;
    bool isDraft = false;
    QString url;
    QString baseBranch;  // changes when the pull request is retargeted
    bool isMerged = false;  // changes when it is merged
    std::optional<QString> headSHA;
    PRChecksStatus checks = PRChecksStatus::none;

    bool operator==(const BranchPullRequest&) const = default;
};

}  // namespace pallix
