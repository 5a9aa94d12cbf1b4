#pragma once
// A peer that a benchmark talks to, run as a process of its own as a user would run it: started
// with its standard output on a pipe, and taken as ready once it has printed the port it serves
// on. The destructor stops it (SIGTERM, then SIGKILL after a grace time) and reaps it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class ServerProcess {
public:
    // Starts program with args (argv[0] is program) and reads its output until a line starts
    // with portPrefix followed by a port number, for at most limit.
    ServerProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::string& portPrefix, std::chrono::milliseconds limit);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Ok() const { return port_ != 0; }
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return port_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string error_;
};

} // namespace bench
