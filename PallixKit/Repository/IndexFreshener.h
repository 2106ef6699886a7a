#pragma once

#include "Repository/RepositoryContext.h"
#include "Repository/RepositoryWrites.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace pallix {

// Keeps the index's stat data fresh. Status runs without optional locks, so
// git never writes back what it learnt about changed timestamps; after a
// fresh clone or a build that touched many files, every status then re-reads
// file contents. When one status costs enough to suggest that, the index is
// refreshed once, in the background — unless another git process holds the
// index lock (never waited on, never removed) or one of our own writes runs.
class IndexFreshener : public std::enable_shared_from_this<IndexFreshener> {
public:
    IndexFreshener(RepositoryContext context, std::shared_ptr<RepositoryWrites> writes);

    // A status above this cost (100 ms unless set) starts the refresh.
    static std::chrono::milliseconds staleCost();
    // Tests that run git themselves while a repository is open set it out
    // of reach, so that no refresh holds the index lock behind their back.
    static void setStaleCost(std::chrono::milliseconds cost);

    // Told after every status; may start the one refresh.
    void statusTook(std::chrono::milliseconds cost);
    // Waits for a refresh that runs, if any.
    QCoro::Task<void> settled() const;
    bool hasRefreshed() const { return m_started; }

private:
    QCoro::Task<void> refresh();

    RepositoryContext m_context;
    std::shared_ptr<RepositoryWrites> m_writes;
    bool m_started = false;
    std::optional<QCoro::Task<void>> m_running;
};

}  // namespace pallix
