#pragma once

#include <QString>

namespace pallix {

// Applying a patch file the user chose: checked first, applied on request.
struct PatchApplyRequest {
    // checking → applies | fails, and back to checking on every re-check.
    enum class Check { checking, applies, fails };

    QString file;
    bool toIndex = false;
    Check check = Check::checking;
    QString failure;  // why it does not apply, when check is fails
    bool isApplying = false;

    bool operator==(const PatchApplyRequest&) const = default;
};

}  // namespace pallix
