/*
 * Creates a pseudo-terminal pair, raw and at 9600 baud to begin with, and moves bytes over its
 * master side while a driver opens the other side by name or through an optional symbolic link.
 * Open has to succeed before Read, Write and LineBaud have a terminal to work on. Both ends of the
 * pair stay open here: the master carries the data, the slave is where LineBaud looks up the speed
 * the driver set. The destructor takes the link away again.
 */
#include "sim/PtyEndpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// Reads errno, so call it straight after the failing call, before another one can overwrite it.
std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

struct SpeedEntry {
    speed_t speed;
    uint32_t baud;
};
// The B constants are codes that need not equal the rate in their name, so a termios speed has to
// be looked up here.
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

PtyEndpoint::~PtyEndpoint() {
    if (linkPath_.empty()) {
        return;
    }
    // Remove the link only while it still points at this terminal.
    std::array<char, 256> target{};
    // readlink adds no terminating zero; the target is exactly the n bytes it reports.
    const ssize_t n = ::readlink(linkPath_.c_str(), target.data(), target.size() - 1);
    if (n > 0 && path_ == std::string(target.data(), static_cast<std::size_t>(n))) {
        ::unlink(linkPath_.c_str());
    }
}

bool PtyEndpoint::Open(const std::string& linkPath, std::string& error) {
    // Both descriptors stay in locals until the end, so a failed Open returns before it has set a
    // member.
    platform::FileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.Valid()) {
        error = Errno("posix_openpt");
        return false;
    }
    // The slave side cannot be opened before these two calls have succeeded.
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
        error = Errno("pseudo-terminal");
        return false;
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master.Get(), name.data(), name.size()) != 0) {
        error = Errno("ptsname");
        return false;
    }
    platform::FileDescriptor slave(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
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
    // The other flags are kept. Without O_NONBLOCK, Read would block on an idle line and Write on
    // a full one.
    const int flags = ::fcntl(master.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Errno("fcntl");
        return false;
    }
    if (!linkPath.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a link whose target is gone is found too. It has to
        // be removed first, since symlink fails on an existing name.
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
        linkPath_ = linkPath;
    }
    master_ = std::move(master);
    slave_ = std::move(slave);
    path_ = name.data();
    return true;
}

long PtyEndpoint::Read(uint8_t* buffer, std::size_t capacity) {
    return ::read(master_.Get(), buffer, capacity);
}

void PtyEndpoint::Write(const uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master_.Get(), bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the line is gone or full: the driver times out as on a broken wire
        }
        // A short write is carried on: if 3 of 8 bytes were taken, the next call offers the other
        // 5.
        done += static_cast<std::size_t>(n);
    }
}

std::optional<uint32_t> PtyEndpoint::LineBaud() const {
    termios tio{};
    if (::tcgetattr(slave_.Get(), &tio) != 0) {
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

} // namespace sim
