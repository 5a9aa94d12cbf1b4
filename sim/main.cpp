// rt417-sim: a simulated RT-417 module on UDP and/or a pseudo-terminal.

#include "platform/NamedPipe.h"
#include "platform/PrintableText.h"
#include "platform/PseudoTerminal.h"
#include "platform/StopEvent.h"
#include "sim/BusControl.h"
#include "sim/CommandLine.h"
#include "sim/Simulator.h"
#include "sim/StateFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace {

// Whether everything written to standard output reached it; a failure is reported on stderr.
bool StdoutWritten() {
    errno = 0;
    std::cout.flush();
    if (std::cout.good()) {
        return true;
    }
    std::cerr << "rt417-sim: standard output: "
              << (errno != 0 ? std::strerror(errno) : "write failed") << '\n';
    return false;
}

// The state files the user gave, read before anything is served: a file that cannot be used is
// wrong usage, and a file a save will put into its own form is named, never rewritten unseen.
bool CheckStateFiles(const sim::SimulatorOptions& options) {
    std::vector<std::string> files;
    if (!options.stateFile.empty()) {
        files.push_back(options.stateFile);
    }
    for (const sim::BusModuleOptions& module : options.modules) {
        if (!module.stateFile.empty()) {
            files.push_back(module.stateFile);
        }
    }
    for (const std::string& file : files) {
        sim::RegisterFile registers = sim::FactoryRegisters();
        std::string error;
        switch (sim::LoadStateFile(file, registers, error)) {
        case sim::StateLoad::Invalid:
            std::cerr << "rt417-sim: " << platform::Printable(error) << '\n';
            return false;
        case sim::StateLoad::Loaded:
            if (!sim::IsInSavedForm(file, registers)) {
                std::cerr << "rt417-sim: warning: " << platform::Printable(file)
                          << " is rewritten in the simulator's own form (every register, one "
                             "per line, LF line ends, no byte-order mark)\n";
            }
            break;
        case sim::StateLoad::Missing:
            break;
        }
    }
    return true;
}

} // namespace

// Every text that may hold bytes from outside (an option, a path, a state file's line) is printed
// through Printable, so that nothing in it can act on the terminal.
int main(int argc, char** argv) {
    sim::CommandLine commandLine;
    std::string error;
    if (!sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine,
                               error)) {
        std::cerr << "rt417-sim: " << platform::Printable(error) << '\n';
        return 2;
    }
    if (commandLine.help || commandLine.version) {
        std::cout << (commandLine.help ? sim::HelpText()
                                       : std::string("rt417-sim ") + RT417_VERSION + "\n")
                  << std::flush;
        return StdoutWritten() ? 0 : 1;
    }
    // The command line reads the same everywhere; what this system cannot serve is refused here.
    if (commandLine.options.pty && !platform::PseudoTerminal::Supported()) {
        std::cerr << "rt417-sim: " << (commandLine.options.ptyLink.empty() ? "--pty" : "--pty-link")
                  << ": this system has no pseudo-terminals; the simulator serves UDP here\n";
        return 2;
    }
    if (!commandLine.controlPipe.empty() && !platform::NamedPipe::Supported()) {
        std::cerr << "rt417-sim: --control: this system has no named pipes of that kind; the bus "
                     "cannot be changed while it runs here\n";
        return 2;
    }
    for (const std::string& warning : commandLine.warnings) {
        std::cerr << "rt417-sim: warning: " << platform::Printable(warning) << '\n';
    }
    if (!CheckStateFiles(commandLine.options)) {
        return 2;
    }
    if (commandLine.verbose) {
        commandLine.options.log = &std::cerr;
    }

    // A request to stop (SIGINT, SIGTERM; Ctrl+C or the console closed on Windows) raises an
    // event the serving loop waits on too, so it stops between two requests and the state is
    // saved.
    platform::StopEvent stop;
    if (!platform::RaiseOnStopRequests(stop, error)) {
        std::cerr << "rt417-sim: cannot catch the stop signals: " << platform::Printable(error)
                  << '\n';
        return 1;
    }

    sim::Simulator simulator(commandLine.options);
    if (!simulator.Open(error)) {
        std::cerr << "rt417-sim: " << platform::Printable(error) << '\n';
        return 1;
    }
    for (std::size_t i = 0; i < simulator.ModuleCount(); ++i) {
        if (simulator.ActiveBaudIndex(i) >= sim::kBaudIndexCount) {
            std::cerr << "rt417-sim: warning: baud index " << unsigned(simulator.ActiveBaudIndex(i))
                      << " in the state file is outside 0-8; the serial line will not be "
                         "answered\n";
        }
    }
    sim::ControlPipe control;
    if (!commandLine.controlPipe.empty() && !control.Open(commandLine.controlPipe, error)) {
        std::cerr << "rt417-sim: --control " << platform::Printable(error) << '\n';
        return 2;
    }
    // The bus's changes come on a thread of their own; the simulator's accessors take its lock.
    platform::StopEvent controlStop;
    std::thread controlThread;
    if (control.IsOpen()) {
        controlThread = std::thread(
            [&] { sim::ServeControlPipe(simulator, control, controlStop, std::cout, std::cerr); });
    }

    if (commandLine.options.udp) {
        std::cout << "udp " << platform::Printable(commandLine.options.udpAddress) << ' '
                  << simulator.UdpPort() << '\n';
    }
    if (commandLine.options.pty) {
        std::cout << "pty " << platform::Printable(simulator.PtyPath()) << '\n';
    }
    for (std::size_t i = 0; i < simulator.ModuleCount(); ++i) {
        std::cout << "module address " << unsigned(simulator.ActiveAddress(i)) << ", baud index "
                  << unsigned(simulator.ActiveBaudIndex(i)) << '\n';
    }
    if (!StdoutWritten()) {
        return 1;
    }

    int status = 0;
    if (!simulator.Run(stop, error)) {
        std::cerr << "rt417-sim: " << platform::Printable(error) << '\n';
        status = 1;
    }
    if (controlThread.joinable()) {
        controlStop.Raise();
        controlThread.join();
    }
    if (!simulator.Save(error)) {
        std::cerr << "rt417-sim: state file not saved: " << platform::Printable(error) << '\n';
        status = 1;
    }
    return status;
}
