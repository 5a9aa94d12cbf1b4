/*
 * Starts a program with its standard output and error on two pipes and gathers both texts while
 * the test goes on. Nothing reads in the background: the pipes are emptied only inside WaitForErr
 * and Wait, which both go through ReadSome. An end of -1 means closed, and a status_ of -1 means
 * the child is not reaped yet; Wait sets it once, after which no signal is sent to that pid.
 */
#include "tests/cli/LiveProgram.h"

#include "tests/cli/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

LiveProgram::LiveProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    // O_CLOEXEC keeps these descriptors out of other programs started meanwhile; a write end held
    // there would delay the end of file.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    // The parent closes its own copies of the write ends right after this, or read would never
    // report the end.
    pid_ = StartChild(program, args, environment, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

LiveProgram::~LiveProgram() {
    // A child not yet waited for is killed and reaped here, so that no process or zombie outlives
    // the object.
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
    }
    if (errFd_ >= 0) {
        ::close(errFd_);
    }
}

bool LiveProgram::ReadSome(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) {
        return false;
    }
    // A timeout is not the end: true tells the caller to go on and check its own deadline.
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return true;
    }
    int* ends[2] = {&outFd_, &errFd_};
    std::string* texts[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // poll ignores a negative descriptor and leaves its revents 0, so an end already closed is
        // passed over.
        if (fds[i].revents == 0 || *ends[i] < 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(*ends[i], buffer, sizeof buffer);
        if (n > 0) {
            texts[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(*ends[i]);
            *ends[i] = -1;
        }
    }
    return true;
}

bool LiveProgram::WaitForErr(const std::string& text, std::size_t count,
                             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        std::size_t found = 0;
        // Occurrences are counted without overlap and from the start of all text so far, including
        // what came before this call.
        for (std::size_t at = err_.find(text); at != std::string::npos;
             at = err_.find(text, at + text.size())) {
            ++found;
        }
        if (found >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline || !ReadSome(50)) {
            return false;
        }
    }
}

void LiveProgram::Signal(int signal) {
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, signal);
    }
}

int LiveProgram::Wait(std::chrono::milliseconds limit) {
    if (status_ >= 0 || pid_ <= 0) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Both pipes are read until they close, since a child blocked on a full pipe could not exit.
    while (ReadSome(50)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            break;
        }
    }
    int wstatus = 0;
    ::waitpid(pid_, &wstatus, 0);
    // A child ended by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return status_;
}
