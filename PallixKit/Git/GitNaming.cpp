/*
 * Derives the scratch-ref prefix, the state directory and the parent key from one prefix; the
 * default constructor delegates with "pallixkit".
 */
#include "Git/GitNaming.h"

namespace pallix {

using namespace Qt::StringLiterals;

GitNaming::GitNaming()
    : GitNaming(defaultPrefix())
{
}

GitNaming::GitNaming(const QString& prefix)
    : scratchPrefix(prefix + u"-"_s)
    , stateDirectory(prefix)
    , parentKey(prefix + u"-parent"_s)
{
}

QString GitNaming::defaultPrefix()
{
    return u"pallixkit"_s;
}

QString GitNaming::parentConfigKey(const QString& branchName) const
{
    // With the default prefix and branch "feature", this gives "branch.feature.pallixkit-parent".
    return u"branch."_s + branchName + u"."_s + parentKey;
}

}  // namespace pallix
