/*
 * Reads systemd's notification settings from the environment once, at construction, and sends
 * messages to the socket found there.
 */
#include "bridge/SystemdNotify.h"

#include "platform/Process.h"
#include "platform/ServicePosix.h"

#include <cstdlib>
#include <cstring>

namespace bridge {

SystemdNotify::SystemdNotify() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path != nullptr && (path[0] == '/' || path[0] == '@') &&
        std::strlen(path) <= platform::LongestNotifySocketPath()) {
        // A path of another form or too long leaves socketPath_ empty, which makes Send return
        // false without trying.
        socketPath_ = path;
    }
    const char* usec = std::getenv("WATCHDOG_USEC");
    const char* pid = std::getenv("WATCHDOG_PID");
    // A missing WATCHDOG_PID is accepted; one naming another process leaves the watchdog unset.
    if (usec != nullptr && (pid == nullptr || std::strtoll(pid, nullptr, 10) ==
                                                  static_cast<long long>(platform::ProcessId()))) {
        const long long value = std::strtoll(usec, nullptr, 10);
        if (value > 0) {
            watchdog_ = std::chrono::microseconds(value);
        }
    }
}

bool SystemdNotify::Send(const std::string& message) const {
    return !socketPath_.empty() && platform::SendToNotifySocket(socketPath_, message);
}

} // namespace bridge
