#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pallix {

// One pending call that runs after a delay on the thread that owns it;
// scheduling again replaces the pending call, so a burst of schedules runs the
// call once, a delay after the last. Tests subclass it to run the call
// themselves instead of waiting.
class DelayedCall {
public:
    DelayedCall();
    virtual ~DelayedCall() = default;
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> call);
    virtual void cancel();
    virtual bool isPending() const;

private:
    QTimer m_timer;
    std::function<void()> m_call;
};

}  // namespace pallix
