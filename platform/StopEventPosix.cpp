/*
 * Signals a stop through a pipe: Raise writes a byte that is not read back, so the read end stays
 * readable for each later poll or wait. RaiseOnStopRequests lets SIGINT and SIGTERM do the same
 * through a global that holds the write end.
 */
#include "platform/StopEvent.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// All a signal handler can reach: the write end of the event that the requests raise.
std::atomic<int> gRequestWriteEnd{-1};

void WriteOne(int fd) {
    const char byte = 1;
    // The pipe stays readable until closed; a full pipe already says the same.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

// Only async-signal-safe calls here.
void OnStopRequest(int) {
    // The handler may run between a failed call and the code that looks at errno, so the write
    // must not change it.
    const int saved = errno;
    const int fd = gRequestWriteEnd.load();
    if (fd >= 0) {
        WriteOne(fd);
    }
    errno = saved;
}

} // namespace

struct StopEvent::State {
    FileDescriptor read;
    FileDescriptor write;
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {
    int fds[2];
    // O_NONBLOCK lets a write to a full pipe fail at once, so neither Raise nor the handler can
    // hang.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state_->read.Reset(fds[0]);
        state_->write.Reset(fds[1]);
    }
}

StopEvent::~StopEvent() {
    int mine = state_->write.Get();
    // Cleared only if the handler still writes to this event; if a later event took over, the
    // exchange fails and leaves that one in place. This runs before state_ is destroyed.
    gRequestWriteEnd.compare_exchange_strong(mine, -1);
}

bool StopEvent::Valid() const {
    return state_->read.Valid() && state_->write.Valid();
}

void StopEvent::Raise() {
    WriteOne(state_->write.Get());
}

bool StopEvent::Raised() const {
    pollfd entry{state_->read.Get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

Waitable StopEvent::WaitHandle() const {
    return {state_->read.Get()};
}

bool RaiseOnStopRequests(StopEvent& event, std::string& error) {
    if (!event.Valid()) {
        error = "the stop event could not be made";
        return false;
    }
    // Stored before the handlers are installed, so that the first signal already finds its event.
    gRequestWriteEnd.store(event.state_->write.Get());
    struct sigaction action {};
    action.sa_handler = OnStopRequest;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            error = std::string("sigaction: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace platform
