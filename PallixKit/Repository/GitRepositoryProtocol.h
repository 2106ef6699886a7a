#pragma once

#include "Repository/RepositoryCommitOperations.h"
#include "Repository/RepositoryDiffOperations.h"
#include "Repository/RepositoryMaintenanceOperations.h"
#include "Repository/RepositoryMergeOperations.h"
#include "Repository/RepositoryReadOperations.h"
#include "Repository/RepositoryRefOperations.h"
#include "Repository/RepositoryRemoteOperations.h"
#include "Repository/RepositoryRewriteOperations.h"
#include "Repository/RepositoryStashOperations.h"
#include "Repository/RepositoryWorkingTreeOperations.h"

namespace pallix {

// The whole operation set of a repository. Screen models depend on the narrow
// protocols it is made of, so that a fake implements only what a model uses.
class GitRepositoryProtocol : public RepositoryReadOperations, public RepositoryDiffOperations,
                              public RepositoryStashOperations,
                              public RepositoryMaintenanceOperations,
                              public RepositoryCommitOperations, public RepositoryRefOperations,
                              public RepositoryWorkingTreeOperations,
                              public RepositoryRemoteOperations, public RepositoryMergeOperations,
                              public RepositoryRewriteOperations {
};

}  // namespace pallix
