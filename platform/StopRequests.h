#pragma once
// The requests to stop a console program (SIGINT and SIGTERM on Linux; Ctrl+C, Ctrl+Break and
// the console closed on Windows) held back while a command runs, so that they end it between two
// transactions: a register in hand is finished and the link is closed as usual.

#include <chrono>
#include <memory>

namespace platform {

class StopRequests {
public:
    // Holds the requests back from now until destroyed; then they act as before again.
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Waits until the deadline; false when a request to stop came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Whether a request to stop has come.
    bool Came();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
