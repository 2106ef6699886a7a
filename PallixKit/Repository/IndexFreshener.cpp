/*
 * Decides, from how long each status took, whether to start one background refresh of the index's
 * stat data, and keeps that refresh's task so that settled() can wait for it. The cost threshold
 * is shared by every freshener in the process. There is only ever one attempt per freshener: it
 * may still skip when a write of ours is running or another git holds the index lock.
 */
#include "Repository/IndexFreshener.h"

#include "Core/Logging.h"

#include <QDir>

#include <atomic>

namespace pallix {

namespace {

std::atomic<qint64> staleCostMilliseconds{100};

}  // namespace

std::chrono::milliseconds IndexFreshener::staleCost()
{
    return std::chrono::milliseconds(staleCostMilliseconds.load());
}

void IndexFreshener::setStaleCost(std::chrono::milliseconds cost)
{
    staleCostMilliseconds.store(cost.count());
}

IndexFreshener::IndexFreshener(RepositoryContext context, std::shared_ptr<RepositoryWrites> writes)
    : m_context(std::move(context)), m_writes(std::move(writes))
{
}

void IndexFreshener::statusTook(std::chrono::milliseconds cost)
{
    // A cost equal to the threshold counts: with 100 ms, a 100 ms status starts the refresh and a
    // 99 ms one does not. m_started is set before refresh() checks anything, so a refresh that
    // skipped is never tried again.
    if (m_started || cost < staleCost())
        return;
    m_started = true;
    m_running.emplace(refresh());
}

QCoro::Task<void> IndexFreshener::settled() const
{
    if (m_running && !m_running->isReady())
        co_await *m_running;
}

QCoro::Task<void> IndexFreshener::refresh()
{
    // shared_from_this requires that the freshener be owned by a shared_ptr. The reference keeps
    // it alive until the coroutine ends, since the coroutine reads members after each suspension.
    const auto alive = shared_from_this();
    if (m_writes->isBusy())
        co_return;
    const QString lock = QDir(m_context.gitDirectory).filePath(QStringLiteral("index.lock"));
    if (co_await m_context.shell.runner()->fileExists(lock))
        co_return;
    // Our own write of the index, so that the watcher knows it for one.
    const WriteScope write = m_writes->begin(QStringLiteral("refreshIndex"));
    qCInfo(lcGitRepository, "Refreshing the index's file stat data in %s", m_context.logName().constData());
    const QStringList arguments{QStringLiteral("update-index"), QStringLiteral("-q"), QStringLiteral("--refresh")};
    // Fails at once when another git took the lock meanwhile; nothing to do then.
    co_await m_context.shell.run(arguments);
}

}  // namespace pallix
