/*
 * Blocks SIGINT and SIGTERM in the calling thread, so that they stay pending until WaitUntil or
 * Came takes them with sigtimedwait. Both latch the arrival in came_, and the destructor restores
 * the saved mask.
 */
#include "cli/StopSignals.h"

#include <pthread.h>

#include <ctime>

namespace cli {

StopSignals::StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
}

StopSignals::~StopSignals() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    while (!came_) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return true;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // A timeout or an interrupted wait gives -1; the loop then works out the time left again.
        came_ = sigtimedwait(&set_, nullptr, &wait) > 0;
    }
    return false;
}

bool StopSignals::Came() {
    if (!came_) {
        timespec now{0, 0};
        came_ = sigtimedwait(&set_, nullptr, &now) > 0;
    }
    return came_;
}

} // namespace cli
