#pragma once

#include "Process/Environment.h"

namespace pallix {

// Paths after "--" are pathspecs to git: ":x" would be read as "x" with magic,
// "f?" and "*b" as patterns that match their neighbours too. A path the
// interface names is one file (or the folder of that name); with this
// variable git takes every pathspec of the run literally. Only for runs that
// take our paths: git's own commands (stash, for one) use magic pathspecs
// inside, which the variable would break.
inline Environment literalPaths()
{
    return {{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
}

}  // namespace pallix
