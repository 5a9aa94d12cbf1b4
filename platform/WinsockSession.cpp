/*
 * Requests Winsock 2.2 on construction and balances it on destruction, calling WSACleanup only if
 * the start succeeded.
 */
#include "platform/WinsockSession.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>

namespace platform {

WinsockSession::WinsockSession() {
    WSADATA data{};
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
    if (started_) {
        ::WSACleanup();
    }
}

} // namespace platform
