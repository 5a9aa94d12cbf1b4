/*
 * Runs a program as a child by fork and execve, with both output streams in one file, and turns
 * its end into a single number. The methods share pid_: above zero until the child's end has been
 * collected, -1 afterwards, so Signal and Wait collect it once between them and the destructor
 * kills what neither has ended.
 */
#include "tests/bridge/BridgeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Exit status 2 stays 2; death by SIGKILL (9) gives 137.
int Status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

} // namespace

BridgeProcess::BridgeProcess(const std::vector<std::string>& arguments,
                             const std::string& outputFile,
                             const std::vector<std::string>& environment)
    : outputFile_(outputFile) {
    // Built before the fork: the child of a threaded process only calls what is safe there.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A failed fork leaves -1 here, so Running() is false.
    pid_ = pid;
}

BridgeProcess::~BridgeProcess() {
    if (pid_ > 0) {
        Signal(SIGKILL);
    }
}

int BridgeProcess::Signal(int signal) {
    if (pid_ <= 0) {
        // An ended child's number may belong to another process by now, so nothing is sent.
        return -1;
    }
    ::kill(pid_, signal);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return Status(raw);
}

int BridgeProcess::Wait(int limitMs) {
    // Looks before sleeping: a limit of 0 still checks once, 50 up to six times.
    for (int waited = 0; pid_ > 0 && waited <= limitMs; waited += 10) {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            pid_ = -1;
            return Status(raw);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string BridgeProcess::Output() const {
    std::ifstream file(outputFile_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
