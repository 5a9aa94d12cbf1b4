#pragma once
// Runs a program as a child process and collects its exit status and its two output streams.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1; // exit status; -1 when it did not exit by itself within the limit
    std::string out; // standard output
    std::string err; // standard error
};

// Starts program with args (without argv[0]) in this process's environment with the NAME=value
// entries of environment set over it; its standard input is empty. A child still running
// after limit is killed.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {},
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

// Forks and starts program with args as RunProgram does, its standard output and error on outFd
// and errFd; the child's id, or -1 when it could not be forked.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, int outFd, int errFd);
