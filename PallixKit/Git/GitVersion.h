#pragma once

#include <QString>

#include <compare>
#include <optional>

// Older glibc headers define `major` and `minor` as macros (<sys/sysmacros.h>),
// which would rename the fields below.
#ifdef major
#undef major
#endif
#ifdef minor
#undef minor
#endif

namespace pallix {

// The installed git's version; patch levels and vendor suffixes are ignored.
struct GitVersion {
    int major = 0;
    int minor = 0;

    // Reads the output of "git version", e.g. "git version 2.39.3 (Apple Git-146)".
    static std::optional<GitVersion> parse(const QString& text);

    // Whether for-each-ref understands %(ahead-behind:...) (git 2.41 or later).
    bool supportsAheadBehindFormat() const;

    auto operator<=>(const GitVersion&) const = default;
    bool operator==(const GitVersion&) const = default;
};

}  // namespace pallix
