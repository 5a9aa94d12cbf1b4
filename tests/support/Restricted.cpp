/*
 * Applies a restriction in a forked child and runs the work there, so the limit or the lost rights
 * end with the child. The work's result returns as the exit code; whatever it changes in memory
 * stays in the child.
 */
#include "tests/support/Restricted.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {
namespace {

constexpr uid_t kNobody = 65534;
// Above 1, to stay apart from the work's own codes, 0 for true and 1 for false.
constexpr int kSetupFailed = 3;

// Forks, lets restrict prepare the child, runs work there and reports its outcome.
std::optional<bool> RunInChild(const std::function<bool()>& restrict,
                               const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (!restrict()) {
            ::_exit(kSetupFailed);
        }
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again so that the child is still
    // reaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // Exit code 3 or death by a signal gives nothing, not false.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

} // namespace

std::optional<bool> RunWithFileSizeLimit(off_t maxBytes, const std::function<bool()>& work) {
    return RunInChild(
        [maxBytes] {
            // A write past the limit then fails with EFBIG instead of killing the child.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(maxBytes), static_cast<rlim_t>(maxBytes)};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        work);
}

std::optional<bool> RunUnprivileged(const std::function<bool()>& work) {
    return RunInChild(
        [] {
            if (::geteuid() != 0) {
                return true;
            }
            // The user id goes last: once root is given up, the groups can no longer be changed.
            return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        },
        work);
}

uid_t UnprivilegedUid() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

} // namespace testsupport
