#pragma once

#include "Repositories/ClonePhase.h"

#include <QtGlobal>

#include <optional>

namespace pallix {

// Where a running clone is, from git's progress output.
struct CloneProgress {
    ClonePhase phase = ClonePhase::fetching;
    qint64 receivedObjects = 0;
    qint64 totalObjects = 0;
    // The amount transferred so far, when git printed it ("1.23 MiB").
    std::optional<qint64> receivedBytes;

    bool operator==(const CloneProgress&) const = default;
};

}  // namespace pallix
