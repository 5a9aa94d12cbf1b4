#include "platform/InputWait.h"

#include "platform/LeanWindows.h"

#include <winsock2.h>

#include <algorithm>
#include <string>

namespace platform {

std::size_t InputWait::Add(Waitable input) {
    inputs_.push_back(input);
    ready_.push_back(false);
    return inputs_.size() - 1;
}

// Every input platform offers on Windows is a socket (the stop event included), so WSAPoll
// waits on them all at once.
bool InputWait::Wait(std::chrono::microseconds timeout, std::string& error) {
    std::vector<WSAPOLLFD> fds(inputs_.size());
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        fds[i].fd = static_cast<SOCKET>(inputs_[i].native);
        fds[i].events = POLLRDNORM;
        fds[i].revents = 0;
        ready_[i] = false;
    }
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(timeout, timeout.zero())).count();
    const int ready =
        ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(milliseconds));
    if (ready == SOCKET_ERROR) {
        error = "WSAPoll failed, error " + std::to_string(::WSAGetLastError());
        return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        ready_[i] = fds[i].revents != 0;
    }
    return true;
}

} // namespace platform
