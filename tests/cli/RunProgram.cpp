/*
 * Runs a program with its two output streams on pipes and reads both together until they end or
 * the time is up. RunProgram makes the pipes, StartChild forks and puts their write ends on the
 * child's standard output and error, and a poll loop then fills the result. The child is reaped
 * last, after the read ends are closed.
 */
#include "tests/cli/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void ClosePair(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, int outFd, int errFd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        for (const std::string& entry : environment) {
            const std::size_t equals = entry.find('=');
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // The array must end in a null pointer for execv, which returns only on failure. _exit
        // then ends the child without running the exit handlers or flushing the stdio buffers it
        // copied from the parent; the caller sees status 127.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment,
                      std::chrono::milliseconds limit) {
    ProgramRun run;
    int out[2];
    int err[2];
    // Close-on-exec drops the original descriptors at execv, so the new program holds just the
    // dup2 copies.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return run;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ClosePair(out);
        return run;
    }
    // The parent closes its write ends right after this, otherwise the reads below would not see
    // end of file.
    const pid_t pid = StartChild(program, args, environment, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // An interrupted poll goes round again, with the time left worked out anew.
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char buffer[4096];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else {
                    ::close(fds[i].fd);
                    // poll skips an entry with a negative descriptor, so the other stream can go
                    // on alone.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A child ended by a signal or by the limit keeps status -1.
    if (!killed && WIFEXITED(wstatus)) {
        run.status = WEXITSTATUS(wstatus);
    }
    return run;
}
