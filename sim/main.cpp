// rt417-sim: a simulated RT-417 module on UDP and/or a pseudo-terminal.

#include "platform/FileDescriptor.h"
#include "sim/CommandLine.h"
#include "sim/PrintableText.h"
#include "sim/Simulator.h"

#include <sys/signalfd.h>

#include <csignal>
#include <iostream>

// Every text that may hold bytes from outside (an option, a path, a state file's line) is printed
// through Printable, so that nothing in it can act on the terminal.
int main(int argc, char** argv) {
    sim::CommandLine commandLine;
    std::string error;
    if (!sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine,
                               error)) {
        std::cerr << "rt417-sim: " << sim::Printable(error) << '\n';
        return 2;
    }
    if (commandLine.help) {
        std::cout << sim::HelpText();
        return 0;
    }
    if (commandLine.verbose) {
        commandLine.options.log = &std::cerr;
    }

    // SIGINT and SIGTERM arrive as a readable descriptor, so the serving loop stops between two
    // requests and the state is saved.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        std::cerr << "rt417-sim: cannot block signals\n";
        return 1;
    }
    platform::FileDescriptor stopFd(signalfd(-1, &stopSignals, SFD_CLOEXEC));
    if (!stopFd.Valid()) {
        std::cerr << "rt417-sim: signalfd failed\n";
        return 1;
    }

    sim::Simulator simulator(commandLine.options);
    if (!simulator.Open(error)) {
        std::cerr << "rt417-sim: " << sim::Printable(error) << '\n';
        return 1;
    }
    for (std::size_t i = 0; i < simulator.ModuleCount(); ++i) {
        if (simulator.ActiveBaudIndex(i) >= sim::kBaudIndexCount) {
            std::cerr << "rt417-sim: warning: baud index " << unsigned(simulator.ActiveBaudIndex(i))
                      << " in the state file is outside 0-8; the serial line will not be "
                         "answered\n";
        }
    }
    if (commandLine.options.udp) {
        std::cout << "udp " << sim::Printable(commandLine.options.udpAddress) << ' '
                  << simulator.UdpPort() << '\n';
    }
    if (commandLine.options.pty) {
        std::cout << "pty " << sim::Printable(simulator.PtyPath()) << '\n';
    }
    for (std::size_t i = 0; i < simulator.ModuleCount(); ++i) {
        std::cout << "module address " << unsigned(simulator.ActiveAddress(i)) << ", baud index "
                  << unsigned(simulator.ActiveBaudIndex(i)) << '\n';
    }
    std::cout << std::flush;

    int status = 0;
    if (!simulator.Run(stopFd.Get(), error)) {
        std::cerr << "rt417-sim: " << sim::Printable(error) << '\n';
        status = 1;
    }
    if (!simulator.Save(error)) {
        std::cerr << "rt417-sim: state file not saved: " << sim::Printable(error) << '\n';
        status = 1;
    }
    return status;
}
