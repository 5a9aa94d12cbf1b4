#pragma once
// rt417-bridge's command line and its run: read the configuration, start the bridge, read the
// configuration again on SIGHUP, stop cleanly on SIGINT or SIGTERM; tell systemd (Type=notify)
// when it is ready and feed its watchdog while the buses are polled.
//   rt417-bridge --config FILE [--check]
// Exit status: 0 stopped by a signal, or the configuration is good (--check); 1 the service
// could not start (a file it needs cannot be opened; --check says the same); 2 wrong usage or a
// bad configuration.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bridge {

struct CommandLine {
    std::string configFile;
    bool check = false; // read the configuration, say what is wrong, and end
};

// Parses arguments (without the program name). Help and version are written to out and give
// exit status 0; a usage error is written to err and gives 2; otherwise nothing is returned
// and commandLine is filled.
std::optional<int> ParseCommandLine(const std::vector<std::string>& arguments,
                                    CommandLine& commandLine, std::ostream& out, std::ostream& err);

// Runs the service until SIGINT or SIGTERM; returns the exit status.
int RunService(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

} // namespace bridge
