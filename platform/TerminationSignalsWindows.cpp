#include "platform/TerminationSignals.h"

// A windowed program on Windows hears of logoff and shutdown through its windows' session-end
// messages, which Qt handles itself; console control events never reach it. So there is nothing
// to catch here, and the caller watches nothing.

namespace platform {

std::intptr_t CatchTerminationSignals() {
    return -1;
}

int TakeTerminationSignal(std::intptr_t) {
    return 0;
}

} // namespace platform
