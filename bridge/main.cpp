// rt417-bridge: RT-417 modules published through an MQTT broker.

#include "bridge/Service.h"

#include <iostream>

int main(int argc, char** argv) {
    bridge::CommandLine commandLine;
    if (const auto status = bridge::ParseCommandLine(
            std::vector<std::string>(argv + 1, argv + argc), commandLine, std::cout, std::cerr)) {
        return *status;
    }
    return bridge::RunService(commandLine, std::cout, std::cerr);
}
