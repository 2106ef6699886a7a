/*
 * Wraps a single-shot QTimer and one stored function: schedule replaces both, the timeout takes
 * the function out and runs it, and cancel stops the timer and clears the function.
 */
#include "Core/DelayedCall.h"

namespace pallix {

DelayedCall::DelayedCall()
{
    m_timer.setSingleShot(true);
    // The timer is the connection's context, so the connection ends when the timer is destroyed
    // with this object.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // The call may schedule again; take it out first.
        const std::function<void()> call = std::exchange(m_call, nullptr);
        if (call)
            call();
    });
}

void DelayedCall::schedule(std::chrono::milliseconds delay, std::function<void()> call)
{
    m_call = std::move(call);
    // Starting an active timer restarts its delay.
    m_timer.start(delay);
}

void DelayedCall::cancel()
{
    m_timer.stop();
    m_call = nullptr;
}

bool DelayedCall::isPending() const
{
    return m_timer.isActive();
}

}  // namespace pallix
