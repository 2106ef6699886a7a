#pragma once

#include <QString>

namespace pallix {

enum class SignatureStatus {
    verified,
    unverified,
    // "unsigned" is a C++ keyword; signatureStatusName() gives the plain name.
    unsigned_,
};

// The case name ("unsigned"), as written to JSON.
QString signatureStatusName(SignatureStatus status);

}  // namespace pallix
