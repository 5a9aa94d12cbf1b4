#include "bridge/SystemdNotify.h"

#include "platform/FileDescriptor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace bridge {

SystemdNotify::SystemdNotify() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path != nullptr && (path[0] == '/' || path[0] == '@') &&
        std::strlen(path) < sizeof(sockaddr_un::sun_path)) {
        socketPath_ = path;
    }
    const char* usec = std::getenv("WATCHDOG_USEC");
    const char* pid = std::getenv("WATCHDOG_PID");
    if (usec != nullptr &&
        (pid == nullptr || std::strtoll(pid, nullptr, 10) == static_cast<long long>(::getpid()))) {
        const long long value = std::strtoll(usec, nullptr, 10);
        if (value > 0) {
            watchdog_ = std::chrono::microseconds(value);
        }
    }
}

bool SystemdNotify::Send(const std::string& message) const {
    if (socketPath_.empty()) {
        return false;
    }
    const platform::FileDescriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath_.size());
    if (socketPath_[0] == '@') {
        address.sun_path[0] = '\0'; // abstract: no terminating zero counted
    } else {
        ++length;
    }
    const ssize_t sent = ::sendto(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    return sent == static_cast<ssize_t>(message.size());
}

} // namespace bridge
