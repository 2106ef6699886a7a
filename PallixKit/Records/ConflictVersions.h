#pragma once

#include <QString>

#include <optional>

namespace pallix {

// The two versions of a conflicted file; a side that deleted the file has none.
struct ConflictVersions {
    std::optional<QString> ours;
    std::optional<QString> theirs;

    bool operator==(const ConflictVersions&) const = default;
};

}  // namespace pallix
