#pragma once

#include "Core/DelayedCall.h"

#include <utility>

namespace pallix::test {

// A delayed call that runs when the test says so, not after its delay: a
// debounce is checked without waiting for it.
class ManualDelay : public DelayedCall {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        lastDelay = delay;
        ++schedules;
        m_call = std::move(call);
    }
    void cancel() override { m_call = nullptr; }
    bool isPending() const override { return bool(m_call); }
    void fire()
    {
        if (auto call = std::exchange(m_call, nullptr))
            call();
    }

    int schedules = 0;
    std::chrono::milliseconds lastDelay{0};

private:
    std::function<void()> m_call;
};

}  // namespace pallix::test
