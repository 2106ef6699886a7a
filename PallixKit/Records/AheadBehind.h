/*
 * Two counts, both zero by default, compared member by member.
 */
#pragma once

namespace pallix {

struct AheadBehind {
    int ahead = 0;
    int behind = 0;

    bool operator==(const AheadBehind&) const = default;
};

}  // namespace pallix
