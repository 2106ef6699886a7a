#pragma once

#include "Repository/RepositoryReadOperations.h"

namespace pallix {

// The whole operation set of a repository. Screen models depend on the narrow
// protocols it is made of, so that a fake implements only what a model uses.
class GitRepositoryProtocol : public RepositoryReadOperations {
};

}  // namespace pallix
