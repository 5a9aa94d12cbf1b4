/*
 * Waits on all added inputs with a single ppoll call. A slot from Add indexes both inputs_ and
 * ready_, which grow together, and each Wait overwrites the readiness left by the one before.
 */
#include "platform/InputWait.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

std::size_t InputWait::Add(Waitable input) {
    inputs_.push_back(input);
    ready_.push_back(false);
    return inputs_.size() - 1;
}

bool InputWait::Wait(std::chrono::microseconds timeout, std::string& error) {
    std::vector<pollfd> fds(inputs_.size());
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        fds[i] = {static_cast<int>(inputs_[i].native), POLLIN, 0};
        // Cleared before the call, so an interrupted or failed wait leaves no slot ready.
        ready_[i] = false;
    }
    // ppoll rejects a negative time-out as invalid.
    if (timeout.count() < 0) {
        timeout = std::chrono::microseconds::zero();
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // ppoll keeps the microseconds a line's byte time needs; poll() would round to milliseconds.
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>((timeout - seconds).count() * 1000)};
    const int ready = ::ppoll(fds.data(), fds.size(), &wait, nullptr);
    if (ready < 0) {
        if (errno == EINTR) {
            return true;
        }
        error = std::string("poll: ") + std::strerror(errno);
        return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // Errors and hang-ups are reported in revents without being asked for, and count as ready.
        ready_[i] = fds[i].revents != 0;
    }
    return true;
}

} // namespace platform
