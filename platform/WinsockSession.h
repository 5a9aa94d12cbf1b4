#pragma once
// Winsock kept started while an object holding it lives (WSAStartup counts its callers).
// Windows builds only.

#include <string>

namespace platform {

class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool Started() const { return started_; }
    // Why Winsock did not start, when it did not.
    const std::string& Error() const { return error_; }

private:
    bool started_ = false;
    std::string error_;
};

} // namespace platform
