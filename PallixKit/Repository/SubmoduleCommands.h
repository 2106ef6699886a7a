/*
 * Declares the submodule commands. The class takes the RepositoryParts through AreaCommands and
 * overrides each RepositorySubmoduleOperations call as a QCoro task that the caller awaits.
 * submodules() yields SubmoduleInfo records, and the other calls yield nothing when done.
 */
#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositorySubmoduleOperations.h"

namespace pallix {

// Submodules: reading, initialising, updating, fetching, adding and removing them.
class SubmoduleCommands : public AreaCommands, public RepositorySubmoduleOperations {
public:
    explicit SubmoduleCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<SubmoduleInfo>> submodules() override;
    QCoro::Task<void> initSubmodule(QString path) override;
    QCoro::Task<void> updateSubmodule(QString path) override;
    QCoro::Task<void> updateSubmodule(QString path, bool toRemote) override;
    QCoro::Task<void> fetchSubmodule(QString path) override;
    QCoro::Task<void> addSubmodule(QString url, QString path, std::optional<QString> branch) override;
    QCoro::Task<void> removeSubmodule(QString path) override;
};

}  // namespace pallix
