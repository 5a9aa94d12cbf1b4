/*
 * Plays the device end of a serial line: the test reads requests and writes answers on the master,
 * while the code under test opens the slave by its path. The slave descriptor is kept as well, to
 * query the terminal's state from that side.
 */
#include "PseudoTerminal.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace drivertest {

PseudoTerminal::PseudoTerminal() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    master_.Reset(master);
    slave_.Reset(slave);
    slavePath_ = name;
    // Raw mode keeps the terminal from echoing, translating or buffering by line, which would
    // alter binary frames.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
}

bool PseudoTerminal::ReadRequest(protocol::RequestBytes& request, int waitMs) {
    // One deadline covers the whole request, so bytes that trickle in do not extend the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::size_t got = 0;
    while (got < request.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd entry{master_.Get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        // A read may return part of a request: after 5 of 12 bytes the next one asks for the
        // remaining 7.
        const ssize_t count = ::read(master_.Get(), request.data() + got, request.size() - got);
        if (count <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(count);
    }
    return true;
}

void PseudoTerminal::Write(const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(master_.Get(), bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            return;
        }
        done += static_cast<std::size_t>(count);
    }
}

bool PseudoTerminal::Exclusive() const {
    int exclusive = 0;
    return ::ioctl(slave_.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

bool PseudoTerminal::WaitForSlaveInput(int count, int waitMs) {
    // The count is checked before the first sleep, so a wait of 0 still looks once. FIONREAD
    // leaves the bytes unread.
    for (int waited = 0; waited <= waitMs; ++waited) {
        int waiting = 0;
        if (::ioctl(slave_.Get(), FIONREAD, &waiting) == 0 && waiting >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace drivertest
