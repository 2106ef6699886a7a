/*
 * Names each signature status for JSON, dropping the trailing underscore of unsigned_.
 */
#include "Records/SignatureStatus.h"

namespace pallix {

QString signatureStatusName(SignatureStatus status)
{
    switch (status) {
    case SignatureStatus::verified: return QStringLiteral("verified");
    case SignatureStatus::unverified: return QStringLiteral("unverified");
    case SignatureStatus::unsigned_: return QStringLiteral("unsigned");
    }
    // Empty only for a value outside the enumeration.
    return {};
}

}  // namespace pallix
