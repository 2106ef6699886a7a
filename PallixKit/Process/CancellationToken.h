#pragma once

#include <memory>

namespace pallix {

// Lets the owner of a running task ask it to stop. Copies share one state.
// A default-made token can never be cancelled and costs nothing; `make()`
// creates one that can, with a descriptor that becomes readable on cancel so
// that a thread blocked in poll() wakes up at once.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken make();

    void cancel() const;
    bool isCancelled() const;
    bool canBeCancelled() const { return m_state != nullptr; }

    // Readable once cancelled; -1 for a token that cannot be cancelled.
    int waitDescriptor() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace pallix
