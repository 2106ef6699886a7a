/*
 * Remembers the answer of git version so that later calls get it without running git again. A call
 * first checks the stored value under the lock; when nothing is stored it runs git with the lock
 * released, parses the output, and stores the result unless another call stored one first. An
 * unreadable or failed answer is stored too, as an empty inner value, so it is not asked again.
 */
#include "Repository/GitVersionCache.h"

namespace pallix {

QCoro::Task<std::optional<GitVersion>> GitVersionCache::version(GitShell shell)
{
    {
        // The lock sits in its own block, so it is released before git is awaited and no mutex is
        // held across the suspension.
        QMutexLocker lock(&m_lock);
        if (m_version)
            co_return *m_version;
    }
    const QStringList arguments{QStringLiteral("version")};
    const ShellResult result = co_await shell.run(arguments);
    const std::optional<GitVersion> version =
        result.succeeded() ? GitVersion::parse(result.stdoutText()) : std::optional<GitVersion>();
    QMutexLocker lock(&m_lock);
    // Two calls may both have run git; the first to store wins, and later ones return that stored
    // answer.
    if (!m_version)
        m_version = version;
    co_return *m_version;
}

}  // namespace pallix
