#include "platform/StopRequests.h"

#include "platform/LeanWindows.h"

#include <atomic>

namespace platform {

namespace {

// All a console control handler can reach: the event of the requests held back now.
std::atomic<HANDLE> gRequestEvent{nullptr};

constexpr DWORD kCloseGraceMs = 10000;

// Runs on a thread of its own that the system starts.
BOOL WINAPI OnConsoleControl(DWORD type) {
    const HANDLE event = gRequestEvent.load();
    if (event == nullptr) {
        return FALSE;
    }
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        ::SetEvent(event);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: hold it while the command closes its link.
        ::SetEvent(event);
        ::Sleep(kCloseGraceMs);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

struct StopRequests::State {
    HANDLE event = nullptr; // manual reset: stays set once a request came
    HANDLE previous = nullptr;
};

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
    state_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state_->event != nullptr) {
        state_->previous = gRequestEvent.exchange(state_->event);
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
}

StopRequests::~StopRequests() {
    if (state_->event == nullptr) {
        return;
    }
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    gRequestEvent.store(state_->previous);
    ::CloseHandle(state_->event);
}

bool StopRequests::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return !Came();
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (state_->event == nullptr) {
            ::Sleep(static_cast<DWORD>(ms));
            continue;
        }
        if (::WaitForSingleObject(state_->event, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
            return false;
        }
    }
}

bool StopRequests::Came() {
    return state_->event != nullptr && ::WaitForSingleObject(state_->event, 0) == WAIT_OBJECT_0;
}

} // namespace platform
