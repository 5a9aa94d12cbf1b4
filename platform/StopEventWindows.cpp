#include "platform/StopEvent.h"

#include "platform/UdpSocket.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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
// simulator waits on its socket and its stop event at once.
struct StopEvent::State {
    UdpSocket socket;
    std::atomic<bool> raised{false};
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {
    std::string error;
    state_->socket.Open("127.0.0.1", 0, error);
}

StopEvent::~StopEvent() {
    StopEvent* mine = this;
    gRequestEvent.compare_exchange_strong(mine, nullptr);
}

bool StopEvent::Valid() const {
    return state_->socket.IsOpen();
}

void StopEvent::Raise() {
    if (!state_->raised.exchange(true)) {
        state_->socket.Nudge();
    }
}

bool StopEvent::Raised() const {
    return state_->raised.load();
}

Waitable StopEvent::WaitHandle() const {
    return state_->socket.WaitHandle();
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
