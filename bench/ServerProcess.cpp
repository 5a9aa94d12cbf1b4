/*
 * Starts a child program with its output on a pipe and reads that until a line names a port. The
 * constructor does all the waiting; on failure it leaves port_ at 0 and the reason in error_. The
 * destructor goes by pid_ instead, so a child that started but never named its port is stopped and
 * reaped too.
 */
#include "bench/ServerProcess.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace bench {

namespace {

// How long a stopped peer may take to save and end before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(3);

// The port after prefix at the start of one of the lines of output, or 0.
uint16_t PortIn(const std::string& output, const std::string& prefix) {
    std::size_t line = 0;
    while (line < output.size()) {
        const std::size_t end = output.find('\n', line);
        // Waiting for the newline keeps a port split between two reads from being taken short,
        // "402" for "40213".
        if (end == std::string::npos) {
            return 0; // a line not complete yet
        }
        if (output.compare(line, prefix.size(), prefix) == 0) {
            const long port = std::strtol(output.c_str() + line + prefix.size(), nullptr, 10);
            if (port > 0 && port <= 65535) {
                return static_cast<uint16_t>(port);
            }
        }
        line = end + 1;
    }
    return 0;
}

} // namespace

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::string& portPrefix, std::chrono::milliseconds limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    platform::FileDescriptor readEnd(ends[0]);
    platform::FileDescriptor writeEnd(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec; the duplicate made here is not, so the child keeps the
    // pipe only as its standard output.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    // posix_spawn takes pointers to non-const characters, so they point into this copy, which must
    // stay unchanged until the call returns.
    std::vector<std::string> texts = args;
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // After a failed spawn the content of pid_ is unspecified; -1 keeps the destructor from
        // signalling it.
        pid_ = -1;
        error_ = "cannot start " + program + ": " + std::strerror(spawned);
        return;
    }
    // With a write end still open here, read() would not report end of file when the child ends.
    writeEnd.Reset();

    // Only the first lines are read: the peer prints nothing more while it serves.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string output;
    while (port_ == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error_ = program + " printed no port in time: \"" + output + "\"";
            return;
        }
        pollfd readable{readEnd.Get(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            // A time-out or an interrupted poll goes back to the deadline check, which alone
            // decides when to give up.
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n == 0) {
            error_ = program + " ended before serving: \"" + output + "\"";
            return;
        }
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            port_ = PortIn(output, portPrefix);
        }
    }
}

ServerProcess::~ServerProcess() {
    // This guard matters: kill() with -1 signals every process it may, and with 0 the caller's own
    // group.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    // A result of 0 means the child still runs; its pid means it has been reaped, and an error
    // ends the loop too.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            return;
        }
        ::usleep(1000);
    }
}

} // namespace bench
