/*
 * Gives the JSON name of each submodule state, spelled exactly like its enumerator.
 */
#include "Records/SubmoduleInfo.h"

namespace pallix {

QString submoduleStateName(SubmoduleInfo::State state)
{
    switch (state) {
    case SubmoduleInfo::State::upToDate: return QStringLiteral("upToDate");
    case SubmoduleInfo::State::uninitialized: return QStringLiteral("uninitialized");
    case SubmoduleInfo::State::modified: return QStringLiteral("modified");
    case SubmoduleInfo::State::conflicted: return QStringLiteral("conflicted");
    }
    // A value outside the enumeration yields an empty string.
    return {};
}

}  // namespace pallix
