/*
 * A background thread sleeps until the nearer of two deadlines, the run's and the current
 * operation's, and ends the process once one has passed. An Operation sets its deadline when made
 * and clears it when destroyed, keeping the longest time under its name. There is one slot for the
 * current operation, so operations must follow one another, not overlap.
 */
#include "tests/soak/Watchdog.h"

#include <cstdlib>
#include <iostream>

Watchdog::Watchdog(std::chrono::milliseconds runLimit, std::chrono::milliseconds operationLimit)
    : runDeadline_(Clock::now() + runLimit), operationLimit_(operationLimit),
      thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the change cannot fall between the thread's test of the flag and
        // its wait, where the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Watchdog::Operation::Operation(Watchdog& watchdog, std::string name)
    : watchdog_(watchdog), name_(std::move(name)), start_(Clock::now()) {
    {
        std::lock_guard<std::mutex> lock(watchdog_.mutex_);
        watchdog_.current_ = name_;
        watchdog_.operationDeadline_ = start_ + watchdog_.operationLimit_;
    }
    // The thread may be asleep until the run's deadline, say 60 s away, and must wake to take up
    // one 20 ms away.
    watchdog_.wake_.notify_all();
}

Watchdog::Operation::~Operation() {
    const Clock::duration took = Clock::now() - start_;
    std::lock_guard<std::mutex> lock(watchdog_.mutex_);
    watchdog_.operationDeadline_.reset();
    Clock::duration& longest = watchdog_.longest_[name_];
    if (took > longest) {
        longest = took;
    }
}

std::map<std::string, Watchdog::Clock::duration> Watchdog::Longest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longest_;
}

void Watchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        if (now >= runDeadline_) {
            GiveUp("the whole run (last operation: " + current_ + ")");
        }
        if (operationDeadline_ && now >= *operationDeadline_) {
            GiveUp("operation " + current_);
        }
        Clock::time_point next = runDeadline_;
        if (operationDeadline_ && *operationDeadline_ < next) {
            next = *operationDeadline_;
        }
        wake_.wait_until(lock, next);
    }
}

// The thread that hangs cannot be interrupted, so the whole program ends with a failure.
void Watchdog::GiveUp(const std::string& what) {
    std::cerr << "watchdog: " << what << " outlasted its limit; ending the test program"
              << std::endl;
    // Skips destructors and exit handlers, which could themselves wait for the hung thread.
    std::_Exit(EXIT_FAILURE);
}
