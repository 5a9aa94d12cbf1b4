#pragma once
// The command line of rt417-sim.

#include "sim/Simulator.h"

#include <string>
#include <vector>

namespace sim {

struct CommandLine {
    SimulatorOptions options;
    bool help = false;
    bool verbose = false;
};

// False with error for an unknown option or a bad value.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& out,
                      std::string& error);

std::string HelpText();

} // namespace sim
