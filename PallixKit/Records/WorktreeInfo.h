#pragma once

#include <QString>

#include <optional>

namespace pallix {

struct WorktreeInfo {
    QString path;
    std::optional<QString> branch;  // short name; absent when detached or bare
    QString headSHA;
    bool isMain = false;
    bool isPrunable = false;
    bool isLocked = false;

    bool operator==(const WorktreeInfo&) const = default;
};

}  // namespace pallix
