/*
 * Creates and reads a FIFO through one non-blocking descriptor kept in State. Open must succeed
 * before ReadAvailable or WaitHandle has a descriptor to work with.
 */
#include "platform/NamedPipe.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

struct NamedPipe::State {
    FileDescriptor fd;
};

bool NamedPipe::Supported() {
    return true;
}

NamedPipe::NamedPipe() : state_(std::make_unique<State>()) {}
// Defined here because destroying the unique_ptr needs the complete State.
NamedPipe::~NamedPipe() = default;

bool NamedPipe::Open(const std::string& path, std::string& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only a missing path leads to mkfifo; any other stat failure is reported as it is. The
        // mode lets just the owner read and write.
        if (errno != ENOENT || ::mkfifo(path.c_str(), 0600) != 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISFIFO(status.st_mode)) {
        error = path + ": exists and is not a named pipe";
        return false;
    }
    // Read and write: with a writer of its own, the pipe never reports its end when a script's
    // echo closes it.
    state_->fd.Reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!state_->fd.Valid()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool NamedPipe::IsOpen() const {
    return state_->fd.Valid();
}

void NamedPipe::ReadAvailable(std::string& into) {
    char buffer[512];
    while (true) {
        const ssize_t n = ::read(state_->fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An empty pipe gives -1 with EAGAIN on a non-blocking descriptor, which is the usual way
        // out of the loop.
        if (n <= 0) {
            return;
        }
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

Waitable NamedPipe::WaitHandle() const {
    return {state_->fd.Get()};
}

} // namespace platform
