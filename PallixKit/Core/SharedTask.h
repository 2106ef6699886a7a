#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace pallix {

// One asynchronous run that concurrent callers share: the first `join` starts
// it, every `join` while it runs waits for that same run. A model keeps one
// per kind of work (a refresh, a fetch); when the model goes away the run
// goes on by itself and its waiters are still resumed, so the run must check
// that its model still exists after each co_await.
class SharedTask {
public:
    bool isRunning() const { return m_task && !m_task->isReady(); }

    // Waits for the running run, or for the one `start()` begins now.
    template <typename Start>
    QCoro::Task<void> join(Start&& start)
    {
        if (!isRunning())
            m_task.emplace(std::forward<Start>(start)());
        return waitFor(*m_task);
    }

    // Waits for the running run, if any.
    QCoro::Task<void> wait() const
    {
        if (!isRunning())
            return done();
        return waitFor(*m_task);
    }

private:
    // Takes the run's coroutine when it starts and never touches `task` again.
    static QCoro::Task<void> waitFor(const QCoro::Task<void>& task) { co_await task; }
    static QCoro::Task<void> done() { co_return; }

    std::optional<QCoro::Task<void>> m_task;
};

}  // namespace pallix
