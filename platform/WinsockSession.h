#pragma once
// Winsock started for as long as one of these lives (WSAStartup / WSACleanup, counted by the
// system). Built only for Windows.

namespace platform {

class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    // Whether Winsock started; when not, every socket call would fail.
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace platform
