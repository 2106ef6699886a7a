/*
 * Shared state behind CancellationToken: an atomic flag and a nonblocking, close-on-exec eventfd
 * owned by the state. cancel() sets the flag and writes to the eventfd once.
 */
#include "Process/CancellationToken.h"

#include <atomic>

#include <sys/eventfd.h>
#include <unistd.h>

namespace pallix {

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    int eventDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~State()
    {
        if (eventDescriptor >= 0)
            ::close(eventDescriptor);
    }
};

CancellationToken CancellationToken::make()
{
    CancellationToken token;
    token.m_state = std::make_shared<State>();
    return token;
}

void CancellationToken::cancel() const
{
    // exchange returns the previous value, so only the first cancel writes; later calls return
    // early.
    if (!m_state || m_state->cancelled.exchange(true))
        return;
    // If eventfd failed, the descriptor is -1: the flag still works, but waitDescriptor() reports
    // -1.
    if (m_state->eventDescriptor >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] auto written = ::write(m_state->eventDescriptor, &one, sizeof one);
    }
}

bool CancellationToken::isCancelled() const
{
    return m_state && m_state->cancelled.load();
}

int CancellationToken::waitDescriptor() const
{
    return m_state ? m_state->eventDescriptor : -1;
}

}  // namespace pallix
