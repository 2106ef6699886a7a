#pragma once

#include <coroutine>
#include <vector>

namespace pallix::test {

// Holds coroutines that `co_await gate.wait()` until `open()`, which resumes
// them at once, in order: a read held open for as long as a test needs,
// without sleeping.
class Gate {
public:
    bool isOpen() const { return m_open; }

    void open()
    {
        m_open = true;
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(m_waiting);
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    auto wait()
    {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

}  // namespace pallix::test
