#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryLfsOperations.h"

namespace pallix {

// Git LFS: tracking patterns, pulling files, and which files it handles.
class LfsCommands : public AreaCommands, public RepositoryLfsOperations {
public:
    explicit LfsCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<void> lfsTrack(QString pattern) override;
    QCoro::Task<void> lfsPull() override;
    QCoro::Task<bool> isLFSInstalled() override;
    QCoro::Task<QStringList> lfsFiles(QStringList paths) override;
};

}  // namespace pallix
