#pragma once
// A program run as a child process that a test talks to while it runs: its standard error read
// as it comes, so that the test can act when a line appears (play the person at the cabinet),
// and a stop by a signal at any moment.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class LiveProgram {
public:
    // Starts program with args in this process's environment with the NAME=value entries of
    // environment set over it; its standard input is empty.
    LiveProgram(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {});
    ~LiveProgram();
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;

    // Reads until standard error holds text at least count times, or the limit passes; whether
    // it does.
    bool WaitForErr(const std::string& text, std::size_t count = 1,
                    std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Sends a signal.
    void Signal(int signal);
    // Reads to the end and reaps the child (killed after limit); its exit status, or 128 + the
    // signal that ended it.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));

    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }

private:
    // One round of reading what has arrived, waiting up to timeout; false when both ends closed.
    bool ReadSome(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    int status_ = -1;
};
