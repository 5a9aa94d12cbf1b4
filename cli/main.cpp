// rt417ctl: the RT-417 module from the command line.

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/LinkSetup.h"
#include "cli/Output.h"
#include "platform/Process.h"

#include <iostream>

int main(int argc, char** argv) {
    cli::Options options;
    if (const std::optional<int> status =
            cli::ParseCommandLine(argc, argv, options, std::cout, std::cerr)) {
        return cli::FinishOutput(*status, std::cout, std::cerr);
    }
    options.terminal = platform::StandardErrorIsTerminal();
    if (options.verbose) {
        // The drivers write each exchange's frames and time to this descriptor.
        platform::SetEnvironmentValue("RT417_TRACE_FD", "2");
    }
    options.scan.progress = options.terminal;
    if (options.command == cli::Command::History) {
        // The journal is on this machine: no link needed.
        return cli::FinishOutput(cli::RunHistory(options, std::cout, std::cerr), std::cout,
                                 std::cerr);
    }
    data::TData record;
    std::string error;
    if (!cli::MakeLinkRecord(options.link, record, error)) {
        std::cerr << "rt417ctl: " << error << '\n';
        return cli::kExitUsage;
    }
    return cli::FinishOutput(cli::RunCommand(options, record, std::cout, std::cerr), std::cout,
                             std::cerr);
}
