/*
 * Starts Winsock 2.2 for the object's lifetime, keeping the code returned by WSAStartup as text
 * when that fails.
 */
#include "platform/WinsockSession.h"

#include "platform/LeanWindows.h"

#include <winsock2.h>

namespace platform {

WinsockSession::WinsockSession() {
    WSADATA data{};
    const int result = ::WSAStartup(MAKEWORD(2, 2), &data);
    started_ = result == 0;
    if (!started_) {
        error_ = "WSAStartup failed, error " + std::to_string(result);
    }
}

WinsockSession::~WinsockSession() {
    if (started_) {
        ::WSACleanup();
    }
}

} // namespace platform
