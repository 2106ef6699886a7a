#pragma once

#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace pallix {

namespace detail {

template <typename T>
struct WaitState {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

struct Nothing {};

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, WaitState<std::conditional_t<std::is_void_v<T>, Nothing, T>>* state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

}  // namespace detail

// Runs a local event loop until the task ends and returns its value, or
// rethrows what it threw. For the command line and tests; the application
// awaits instead. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T waitForTask(QCoro::Task<T>&& task)
{
    using Value = std::conditional_t<std::is_void_v<T>, detail::Nothing, T>;
    detail::WaitState<Value> state;
    auto settling = detail::settle<T>(std::move(task), &state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}

}  // namespace pallix
