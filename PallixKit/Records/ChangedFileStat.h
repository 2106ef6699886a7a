#pragma once

#include <QString>

#include <optional>

namespace pallix {

struct ChangedFileStat {
    QString path;
    // Absent for binary files, for which git prints "-".
    std::optional<int> additions;
    std::optional<int> deletions;

    bool operator==(const ChangedFileStat&) const = default;
};

}  // namespace pallix
