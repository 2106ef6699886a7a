/*
 * A branch name with its tip's hash, author and summary, and a committer date that may be absent.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pallix {

struct BranchTip {
    QString name;
    QString sha;
    std::optional<QDateTime> committerDate;
    QString authorName;
    QString summary;

    bool operator==(const BranchTip&) const = default;
};

}  // namespace pallix
