/*
 * Holds counts of added and deleted lines, compared member by member.
 */
#pragma once

namespace pallix {

struct DiffStats {
    int additions = 0;
    int deletions = 0;

    bool operator==(const DiffStats&) const = default;
};

}  // namespace pallix
