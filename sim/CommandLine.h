#pragma once
// The command line of rt417-sim.

#include "sim/Simulator.h"

#include <string>
#include <vector>

namespace sim {

struct CommandLine {
    SimulatorOptions options;
    bool help = false;
    bool version = false;
    bool verbose = false;
    std::string controlPipe; // --control: a named pipe of bus changes (sim/BusControl.h)
    // What the options allow but the user should know (printed on standard error at start).
    std::vector<std::string> warnings;
};

// One --module value: ADDR[,baud=BD][,state=FILE], ADDR 0-255, BD a rate of the baud table in
// Bd; FILE takes the rest of the text, commas included. False with error otherwise.
bool ParseBusModule(const std::string& text, BusModuleOptions& out, std::string& error);

// False with error for an unknown option or a bad value.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& out,
                      std::string& error);

std::string HelpText();

} // namespace sim
