// The stop requests of a console program as Linux delivers them: signals. Each case runs in a
// child process, so that the signals' dispositions of the test process stay as they are.

#include "platform/StopEvent.h"
#include "platform/StopRequests.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(work());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(StopSignals, RaiseTheStopEventInsteadOfEndingTheProgram) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const int status = InChild([signal] {
            platform::StopEvent stop;
            std::string error;
            if (!platform::RaiseOnStopRequests(stop, error) || stop.Raised()) {
                return 2;
            }
            ::kill(::getpid(), signal);
            return stop.Raised() ? 0 : 3;
        });
        EXPECT_EQ(status, 0) << "signal " << signal;
    }
}

TEST(StopSignals, HeldBackWhileACommandRunsAndActAsBeforeAfterwards) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const int status = InChild([signal] {
            {
                platform::StopRequests requests;
                if (requests.Came()) {
                    return 2;
                }
                ::kill(::getpid(), signal);
                // Taken at once, however far the deadline.
                if (requests.WaitUntil(std::chrono::steady_clock::now() + std::chrono::hours(1)) ||
                    !requests.Came()) {
                    return 3;
                }
            }
            // Released: the signal's default action ends the process again.
            ::kill(::getpid(), signal);
            return 4;
        });
        EXPECT_EQ(status, 128 + signal) << "signal " << signal;
    }
}

TEST(StopSignals, AWaitWithoutARequestLastsToItsDeadline) {
    const int status = InChild([] {
        platform::StopRequests requests;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        if (!requests.WaitUntil(deadline) || std::chrono::steady_clock::now() < deadline) {
            return 2;
        }
        return requests.Came() ? 3 : 0;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
