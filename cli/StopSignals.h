#pragma once
// SIGINT and SIGTERM held back while a command runs, so that they end it between two
// transactions: a register in hand is finished and the link is closed as usual.

#include <signal.h>

#include <chrono>

namespace cli {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits until the deadline; false when a stop signal came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Whether a stop signal has come (it is taken, so it is reported once).
    bool Came();

private:
    sigset_t set_{};
    sigset_t old_{};
    bool came_ = false;
};

} // namespace cli
