/*
 * Makes a pseudo-terminal pair and moves bytes through its master end, while a driver opens the
 * slave end by its path or through an optional symbolic link. Open builds the pair in local
 * variables and hands it to the State only after the last step that can fail, so a failed call
 * leaves the descriptors and path held there as they were. Read and Write then work on the master,
 * and LineBaud asks the slave for the speed the driver has set.
 */
#include "platform/PseudoTerminal.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Call this directly after the call that failed: any other library call in between may change
// errno.
std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

struct SpeedEntry {
    speed_t speed;
    uint32_t baud;
};
// A speed_t is a code that need not equal the rate, so LineBaud finds the rate here: B9600 gives
// 9600, and a speed not listed gives nullopt.
constexpr std::array<SpeedEntry, 9> kSpeeds = {{{B600, 600},
                                                {B1200, 1200},
                                                {B2400, 2400},
                                                {B4800, 4800},
                                                {B9600, 9600},
                                                {B19200, 19200},
                                                {B38400, 38400},
                                                {B57600, 57600},
                                                {B115200, 115200}}};

} // namespace

struct PseudoTerminal::State {
    FileDescriptor master;
    // Held open so that the master does not see a hang-up each time the driver closes its end.
    FileDescriptor slave;
    std::string path;
    // Set only once Open has made the link; while it is empty the destructor has nothing to
    // remove.
    std::string linkPath;
};

bool PseudoTerminal::Supported() {
    return true;
}

PseudoTerminal::PseudoTerminal() : state_(std::make_unique<State>()) {}

PseudoTerminal::~PseudoTerminal() {
    if (state_->linkPath.empty()) {
        return;
    }
    // Remove the link only while it still points at this terminal.
    std::array<char, 256> target{};
    // readlink adds no terminating zero, so the string is built from the returned count. One byte
    // of the buffer stays unused, and a failure (-1) leaves whatever is at the path alone.
    const ssize_t n = ::readlink(state_->linkPath.c_str(), target.data(), target.size() - 1);
    if (n > 0 && state_->path == std::string(target.data(), static_cast<std::size_t>(n))) {
        ::unlink(state_->linkPath.c_str());
    }
}

bool PseudoTerminal::Open(const std::string& linkPath, std::string& error) {
    FileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.Valid()) {
        error = Errno("posix_openpt");
        return false;
    }
    // The slave end cannot be opened until it is unlocked, so both calls come before the open
    // below.
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
        error = Errno("pseudo-terminal");
        return false;
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master.Get(), name.data(), name.size()) != 0) {
        error = Errno("ptsname");
        return false;
    }
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the process.
    FileDescriptor slave(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.Valid()) {
        error = Errno(name.data());
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave.Get(), &tio) != 0) {
        error = Errno("tcgetattr");
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(slave.Get(), TCSANOW, &tio) != 0) {
        error = Errno("tcsetattr");
        return false;
    }
    // F_SETFL replaces the status flags as a whole, so the current ones are read first and
    // O_NONBLOCK is added. Without it Read would wait for the driver and Write would hang on a
    // full line.
    const int flags = ::fcntl(master.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Errno("fcntl");
        return false;
    }
    if (!linkPath.empty()) {
        struct stat st {};
        // lstat looks at the link itself where stat would follow it, so a link whose target is
        // gone is still found and replaced.
        if (::lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = linkPath + ": exists and is not a symbolic link; not replaced";
                return false;
            }
            ::unlink(linkPath.c_str());
        }
        if (::symlink(name.data(), linkPath.c_str()) != 0) {
            error = Errno(linkPath);
            return false;
        }
        state_->linkPath = linkPath;
    }
    state_->master = std::move(master);
    state_->slave = std::move(slave);
    state_->path = name.data();
    return true;
}

const std::string& PseudoTerminal::Path() const {
    return state_->path;
}

TerminalRead PseudoTerminal::Read(uint8_t* buffer, std::size_t capacity) {
    TerminalRead read;
    while (true) {
        const ssize_t n = ::read(state_->master.Get(), buffer, capacity);
        if (n > 0) {
            read.size = static_cast<std::size_t>(n);
            return read;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Nothing is waiting: size 0 with an empty error, which is how the caller tells a quiet
        // line from a closed one.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return read;
        }
        // errno has a meaning only when read returned -1, so a return of 0 gets a text of its own.
        read.error = n == 0 ? "closed" : std::strerror(errno);
        return read;
    }
}

void PseudoTerminal::Write(const uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(state_->master.Get(), bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full line fails with EAGAIN and ends here too; the bytes not yet written are dropped
        // without notice to the caller.
        if (n <= 0) {
            return;
        }
        // A write may take only part: of 10 bytes with 6 taken, the next round sends 4 from bytes
        // + 6.
        done += static_cast<std::size_t>(n);
    }
}

std::optional<uint32_t> PseudoTerminal::LineBaud() const {
    termios tio{};
    if (::tcgetattr(state_->slave.Get(), &tio) != 0) {
        return std::nullopt;
    }
    const speed_t speed = ::cfgetospeed(&tio);
    for (const SpeedEntry& entry : kSpeeds) {
        if (entry.speed == speed) {
            return entry.baud;
        }
    }
    return std::nullopt;
}

Waitable PseudoTerminal::WaitHandle() const {
    return {state_->master.Get()};
}

} // namespace platform
