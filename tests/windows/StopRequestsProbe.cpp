// Holds the stop requests as an rt417ctl command does and waits for one: prints "taken" and exits
// with 0 when Ctrl+C came (wine turns SIGINT into it), 1 when the wait ran to its end, 2 when the
// request was not kept. (Ctrl+C's default action ends a process with 0 under wine, hence the
// text.)

#include "platform/StopRequests.h"

#include <chrono>
#include <cstdio>

int main() {
    platform::StopRequests requests;
    std::puts("waiting");
    std::fflush(stdout);
    if (requests.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60))) {
        return 1;
    }
    if (!requests.Came()) {
        return 2;
    }
    std::puts("taken");
    return 0;
}
