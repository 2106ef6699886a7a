/*
 * Keeps one process-wide stop request: SIGINT and SIGTERM record the first signal and cancel a
 * shared token that waiting threads watch.
 */
#include "Process/Interruption.h"

#include <atomic>
#include <csignal>

namespace pallix {

namespace {

std::atomic<int> s_signal{0};

void onSignal(int signal)
{
    // A signal arriving after a request restores the default action and raises itself again,
    // ending the program.
    if (Interruption::isRequested()) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    Interruption::request(signal);
}

}  // namespace

const CancellationToken& Interruption::token()
{
    static const CancellationToken token = CancellationToken::make();
    return token;
}

void Interruption::request(int signal)
{
    int none = 0;
    s_signal.compare_exchange_strong(none, signal);
    token().cancel();
}

bool Interruption::isRequested()
{
    return token().isCancelled();
}

int Interruption::signal()
{
    return s_signal.load();
}

void Interruption::installSignalHandlers()
{
    // Builds the token first, so the handler never runs its static initialisation.
    token();
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace pallix
