#pragma once

#include <QtGlobal>

#include <QString>

#include <optional>

namespace pallix {

// A ref as listed by for-each-ref. Refs outside refs/heads/ and refs/remotes/
// come through with both isLocal and isRemote false; callers filter on them.
struct BranchInfo {
    QString id;  // full ref name, "refs/heads/main"
    QString name;  // short name, "main" or "origin/main"
    bool isLocal = false;
    bool isRemote = false;
    bool isHEAD = false;
    QString targetSHA;
    std::optional<QString> remoteName;  // "origin" for refs/remotes/origin/...
    std::optional<QString> upstream;  // full ref name of the upstream
    int ahead = 0;
    int behind = 0;

    bool operator==(const BranchInfo&) const = default;
};

}  // namespace pallix

// Plain Qt and optional members: lists may move records with memmove.
Q_DECLARE_TYPEINFO(pallix::BranchInfo, Q_RELOCATABLE_TYPE);
