#include "platform/StopEvent.h"

#include "platform/WinsockSession.h"

#include "platform/LeanWindows.h"

#include <winsock2.h>

#include <atomic>

namespace platform {

namespace {

// All a console control handler can reach: the event that the requests raise.
std::atomic<StopEvent*> gRequestEvent{nullptr};

// How long a closing console waits for the program to end; Windows itself ends the process
// some seconds after the handler was called.
constexpr DWORD kCloseGraceMs = 10000;

// Runs on a thread of its own that the system starts.
BOOL WINAPI OnConsoleControl(DWORD type) {
    StopEvent* const event = gRequestEvent.load();
    if (event == nullptr) {
        return FALSE;
    }
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        event->Raise();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: hold it while main finishes and exits.
        event->Raise();
        ::Sleep(kCloseGraceMs);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// A datagram the event's socket sends to itself: the one kind of input WSAPoll waits on, so the
// simulator waits on its socket and its stop event at once. The socket is connected to itself, so
// that no datagram from another process can raise the event.
struct StopEvent::State {
    WinsockSession winsock;
    SOCKET socket = INVALID_SOCKET;
    std::atomic<bool> raised{false};

    ~State() {
        if (socket != INVALID_SOCKET) {
            ::closesocket(socket);
        }
    }
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {
    if (!state_->winsock.Started()) {
        return;
    }
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        return;
    }
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        ::closesocket(s);
        return;
    }
    state_->socket = s;
}

StopEvent::~StopEvent() {
    StopEvent* mine = this;
    gRequestEvent.compare_exchange_strong(mine, nullptr);
}

bool StopEvent::Valid() const {
    return state_->socket != INVALID_SOCKET;
}

void StopEvent::Raise() {
    if (!state_->raised.exchange(true) && state_->socket != INVALID_SOCKET) {
        const char byte = 1;
        ::send(state_->socket, &byte, 1, 0);
    }
}

bool StopEvent::Raised() const {
    return state_->raised.load();
}

Waitable StopEvent::WaitHandle() const {
    return {static_cast<std::intptr_t>(state_->socket)};
}

bool RaiseOnStopRequests(StopEvent& event, std::string& error) {
    if (!event.Valid()) {
        error = "the stop event could not be made";
        return false;
    }
    gRequestEvent.store(&event);
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        error = "SetConsoleCtrlHandler failed, error " + std::to_string(::GetLastError());
        return false;
    }
    return true;
}

} // namespace platform
