#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

// A signal handler can reach no other state than this: the pipe's ends and whether a signal
// came already.
int gReadEnd = -1;
int gWriteEnd = -1;
volatile std::sig_atomic_t gCaught = 0;

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// Only async-signal-safe calls here.
void OnTerminationSignal(int signal) {
    if (gCaught != 0) {
        // The orderly close is under way or stuck: the user insists. The signal is blocked while
        // this handler runs, so the one raised here ends the process as soon as it returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gCaught = 1;
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

std::intptr_t CatchTerminationSignals() {
    if (gReadEnd >= 0) {
        return gReadEnd;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    gReadEnd = ends[0];
    gWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // One handler at a time, so that two different signals arriving together count as two.
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return -1;
        }
    }
    return gReadEnd;
}

int TakeTerminationSignal(std::intptr_t readEnd) {
    int last = 0;
    unsigned char byte = 0;
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(readEnd), &byte, 1);
        if (got == 1) {
            last = byte;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return last;
        }
    }
}

} // namespace platform
