#pragma once
// The service's messages to systemd (Type=notify): READY=1, WATCHDOG=1, RELOADING=1,
// STOPPING=1, STATUS=..., sent as datagrams to the socket named by NOTIFY_SOCKET, as sd_notify
// does. Without NOTIFY_SOCKET (not started by systemd) nothing is sent.

#include <chrono>
#include <optional>
#include <string>

namespace bridge {

class SystemdNotify {
public:
    // Reads NOTIFY_SOCKET and the watchdog's WATCHDOG_USEC (for this process by WATCHDOG_PID).
    SystemdNotify();

    bool Active() const { return !socketPath_.empty(); }
    // The watchdog's limit, when systemd keeps one on the service.
    std::optional<std::chrono::microseconds> Watchdog() const { return watchdog_; }

    // Sends one message ("READY=1", or several lines); false when it could not be sent.
    bool Send(const std::string& message) const;

private:
    std::string socketPath_; // '@' first: an abstract socket
    std::optional<std::chrono::microseconds> watchdog_;
};

} // namespace bridge
