/*
 * Turns text lines from a named pipe into changes on the running simulator. ServeControlPipe
 * sleeps until the pipe or the stop event is ready, TakeLines cuts the arrived bytes into lines,
 * and ApplyControlLine carries each out and words the report. Bytes of an unfinished line stay in
 * the ControlPipe between calls.
 */
#include "sim/BusControl.h"

#include "platform/InputWait.h"
#include "platform/PrintableText.h"

#include <chrono>
#include <ostream>
#include <sstream>

namespace sim {

namespace {

// The limit of three digits keeps std::stoi from overflowing: the largest value it sees is 999. On
// false, address may already have been overwritten, so use it only on true.
bool AddressOf(const std::string& text, uint8_t& address) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int value = std::stoi(text);
    address = static_cast<uint8_t>(value);
    return value <= 255;
}

} // namespace

bool ApplyControlLine(Simulator& simulator, const std::string& line, std::string& report) {
    std::istringstream words(line);
    std::string command;
    std::string argument;
    std::string extra;
    // Words that are not there leave their strings empty, which is how the commands below tell
    // "restart" from "restart 7" and refuse "restart 7 8".
    words >> command >> argument >> extra;
    if (command == "add" && argument.empty()) {
        const std::size_t place = simulator.AddModule();
        // Places count from 0 but reports from 1: the first module added to a bus of one has place
        // 1 and is told as "module 2".
        report = "module " + std::to_string(place + 1) + " added: address " +
                 std::to_string(simulator.ActiveAddress(place)) + ", baud index " +
                 std::to_string(simulator.ActiveBaudIndex(place));
        return true;
    }
    if (command == "restart" && argument.empty()) {
        simulator.PowerCycle();
        report = "every module restarted";
        return true;
    }
    uint8_t address = 0;
    if (command == "restart" && extra.empty() && AddressOf(argument, address)) {
        const std::size_t restarted = simulator.RestartModules(address);
        report = std::to_string(restarted) + " module(s) at address " + std::to_string(address) +
                 " restarted";
        return true;
    }
    report = "control: expected \"add\", \"restart\" or \"restart ADDRESS\" (0-255), got \"" +
             platform::Printable(line) + "\"";
    return false;
}

std::vector<std::string> ControlPipe::TakeLines() {
    pipe_.ReadAvailable(pending_);
    std::vector<std::string> lines;
    std::size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // Accepts CR LF line ends too; blank lines are dropped below without a report.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    // A writer that never ends its line must not grow the buffer without end.
    if (pending_.size() > 4096) {
        pending_.clear();
    }
    return lines;
}

void ServeControlPipe(Simulator& simulator, ControlPipe& pipe, const platform::StopEvent& stop,
                      std::ostream& out, std::ostream& err) {
    platform::InputWait inputs;
    const std::size_t stopSlot = inputs.Add(stop.WaitHandle());
    inputs.Add(pipe.WaitHandle());
    while (true) {
        std::string error;
        // Stop is looked at before the pipe, so once it is raised, lines still waiting are not
        // applied.
        if (!inputs.Wait(std::chrono::seconds(1), error) || inputs.Ready(stopSlot)) {
            return;
        }
        for (const std::string& line : pipe.TakeLines()) {
            std::string report;
            if (ApplyControlLine(simulator, line, report)) {
                out << report << std::endl;
            } else {
                err << "rt417-sim: " << report << std::endl;
            }
        }
    }
}

} // namespace sim
