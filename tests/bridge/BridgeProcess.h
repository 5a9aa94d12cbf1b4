#pragma once
// rt417-bridge run as a child process, its standard output and error kept in a file.

#include <string>
#include <sys/types.h>
#include <vector>

class BridgeProcess {
public:
    // environment: "NAME=value" entries added to the test's own.
    BridgeProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                  const std::vector<std::string>& environment = {});
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Sends the signal and waits for the end; the exit status, or 128 + signal when killed.
    int Signal(int signal);
    // Waits for the end by itself (at most limitMs); the exit status, or -1 when still running.
    int Wait(int limitMs);
    std::string Output() const;

private:
    pid_t pid_ = -1;
    std::string outputFile_;
};
