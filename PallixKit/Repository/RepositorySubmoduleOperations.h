#pragma once

#include "Records/SubmoduleInfo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace pallix {

// Submodules. Their paths are relative to the working tree root.
class RepositorySubmoduleOperations {
public:
    virtual ~RepositorySubmoduleOperations() = default;

    virtual QCoro::Task<QList<SubmoduleInfo>> submodules() = 0;
    virtual QCoro::Task<void> initSubmodule(QString path) = 0;
    virtual QCoro::Task<void> updateSubmodule(QString path) = 0;
    // Recursive; with `toRemote` the submodule moves to its remote branch's tip
    // instead of the commit the superproject records.
    virtual QCoro::Task<void> updateSubmodule(QString path, bool toRemote) = 0;
    virtual QCoro::Task<void> fetchSubmodule(QString path) = 0;
    virtual QCoro::Task<void> addSubmodule(QString url, QString path, std::optional<QString> branch) = 0;
    // Deinitialises the submodule, removes it from the index and the work tree
    // and deletes its repository under the git directory's "modules" folder.
    virtual QCoro::Task<void> removeSubmodule(QString path) = 0;
};

}  // namespace pallix
