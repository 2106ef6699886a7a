#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace pallix {

// Something that watches a repository folder and reports changes.
class ChangeWatcher {
public:
    virtual ~ChangeWatcher() = default;
    virtual QCoro::Task<void> start() = 0;
    virtual void stop() = 0;
};

using ChangeWatcherFactory = std::function<std::unique_ptr<ChangeWatcher>(
    const QString& folder, std::function<void()> onChange, std::function<void()> onFolderRemoved)>;

}  // namespace pallix
