#include "sim/BusControl.h"

#include "platform/PrintableText.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>

namespace sim {

namespace {

bool AddressOf(const std::string& text, uint8_t& address) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    address = static_cast<uint8_t>(value);
    return value <= 255;
}

} // namespace

bool ApplyControlLine(Simulator& simulator, const std::string& line, std::string& report) {
    std::istringstream words(line);
    std::string command;
    std::string argument;
    std::string extra;
    words >> command >> argument >> extra;
    if (command == "add" && argument.empty()) {
        const std::size_t place = simulator.AddModule();
        report = "module " + std::to_string(place + 1) + " added: address " +
                 std::to_string(simulator.ActiveAddress(place)) + ", baud index " +
                 std::to_string(simulator.ActiveBaudIndex(place));
        return true;
    }
    if (command == "restart" && argument.empty()) {
        simulator.PowerCycle();
        report = "every module restarted";
        return true;
    }
    uint8_t address = 0;
    if (command == "restart" && extra.empty() && AddressOf(argument, address)) {
        const std::size_t restarted = simulator.RestartModules(address);
        report = std::to_string(restarted) + " module(s) at address " + std::to_string(address) +
                 " restarted";
        return true;
    }
    report = "control: expected \"add\", \"restart\" or \"restart ADDRESS\" (0-255), got \"" +
             platform::Printable(line) + "\"";
    return false;
}

bool ControlPipe::Open(const std::string& path, std::string& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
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
    fd_.Reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.Valid()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> ControlPipe::TakeLines() {
    char buffer[512];
    while (true) {
        const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        // A writer that never ends its line must not grow the buffer without end.
        if (pending_.size() > 4096) {
            pending_.clear();
        }
    }
    std::vector<std::string> lines;
    std::size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

void ServeControlPipe(Simulator& simulator, ControlPipe& pipe, int stopFd, std::ostream& out,
                      std::ostream& err) {
    while (true) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {pipe.Fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        for (const std::string& line : pipe.TakeLines()) {
            std::string report;
            if (ApplyControlLine(simulator, line, report)) {
                out << report << std::endl;
            } else {
                err << "rt417-sim: " << report << std::endl;
            }
        }
    }
}

} // namespace sim
