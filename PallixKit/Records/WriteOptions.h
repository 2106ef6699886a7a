#pragma once

#include <QString>

#include <optional>

namespace pallix {

// How far a reset reaches: the option is "--" + the case name.
enum class ResetMode { soft, mixed, hard };
QString resetModeName(ResetMode mode);

// How a pull combines the remote's commits; the name is used in log lines.
enum class PullStrategy { merge, rebase, fastForwardOnly };
QString pullStrategyName(PullStrategy strategy);

struct PullOptions {
    bool verifySignatures = false;
    bool skipHooks = false;
    bool operator==(const PullOptions&) const = default;
};

// What a push does about submodule commits that are not on their remotes yet.
enum class SubmodulePushMode { check, onDemand };
QString submodulePushModeValue(SubmodulePushMode mode);  // "check", "on-demand"

struct PushOptions {
    std::optional<SubmodulePushMode> recurseSubmodules;
    bool skipHooks = false;
    bool operator==(const PushOptions&) const = default;
};

}  // namespace pallix
