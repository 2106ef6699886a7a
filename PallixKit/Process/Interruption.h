#pragma once

#include "Process/CancellationToken.h"

namespace pallix {

// The program was asked to stop (SIGINT, SIGTERM). Process-wide and never
// cleared. Once requested, children that end with us are terminated (see
// ProcessRunner::ChildTie), while children that change a repository run to
// their end; operations that can leave a repository half-way put it back
// before the program exits.
class Interruption {
public:
    // Safe in a signal handler once installSignalHandlers() or token() ran.
    static void request(int signal);
    static bool isRequested();
    // The signal that asked; 0 when none did.
    static int signal();
    // Cancelled on request; its descriptor wakes a thread blocked in poll().
    static const CancellationToken& token();

    // SIGINT and SIGTERM call request(). A second one while the first is
    // being handled is taken as meant: the program ends at once, with the
    // signal's default action.
    static void installSignalHandlers();
};

}  // namespace pallix
