/*
 * Blocks SIGINT and SIGTERM in the constructing thread, so that they stay pending until WaitUntil
 * or Came takes one. Taking a signal uses it up, so came remembers it for later calls.
 */
#include "platform/StopRequests.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace platform {

// The signals are blocked and taken with sigtimedwait: no handler runs, and no system call of
// the command is cut short by them.
struct StopRequests::State {
    sigset_t set{};
    sigset_t old{};
    bool came = false;
};

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
    sigemptyset(&state_->set);
    sigaddset(&state_->set, SIGINT);
    sigaddset(&state_->set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &state_->set, &state_->old);
}

StopRequests::~StopRequests() {
    // A request that is still pending and was not taken acts now, if the old mask lets it through.
    pthread_sigmask(SIG_SETMASK, &state_->old, nullptr);
}

bool StopRequests::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    while (!state_->came) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return true;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // Splits the time left: 1.5 s becomes 1 s and 500000000 ns.
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // A timeout or an interruption gives -1, so the loop works out the time left again.
        state_->came = sigtimedwait(&state_->set, nullptr, &wait) > 0;
    }
    return false;
}

bool StopRequests::Came() {
    if (!state_->came) {
        timespec now{0, 0};
        state_->came = sigtimedwait(&state_->set, nullptr, &now) > 0;
    }
    return state_->came;
}

} // namespace platform
