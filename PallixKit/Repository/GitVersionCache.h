#pragma once

#include "Git/GitShell.h"
#include "Git/GitVersion.h"

#include <QCoro/QCoroTask>
#include <QMutex>

#include <optional>

namespace pallix {

// The installed git's version, asked once per repository and remembered.
class GitVersionCache {
public:
    // None when git's answer cannot be read.
    QCoro::Task<std::optional<GitVersion>> version(GitShell shell);

private:
    QMutex m_lock;
    std::optional<std::optional<GitVersion>> m_version;  // outer: asked yet; inner: parsed
};

}  // namespace pallix
