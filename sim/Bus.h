#pragma once
// The simulated bus: the modules on it, which of them a request reaches, the answer it gives with
// the fault plan applied, and the counters. No I/O: the simulator's serving loop feeds requests
// in and sends what comes out. Every member may be called from any thread.

#include "protocol/Frame.h"
#include "sim/FaultInjector.h"
#include "sim/Module.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace sim {

// One module on the simulated bus. Address and baud index, when given, replace what the
// registers (factory image or state file) hold at start, so the module answers where it was put.
struct BusModuleOptions {
    std::optional<uint8_t> address;
    std::optional<uint8_t> baudIndex;
    std::string stateFile; // keep this module's registers in this file, when not empty
};

struct SimulatorCounters {
    uint64_t answered = 0;     // requests the module carried out (whatever became of the answer)
    uint64_t otherAddress = 0; // requests for another module, ignored
    uint64_t badFrames = 0;    // datagrams that are no request, ignored
    uint64_t wrongBaud = 0;    // serial requests sent at another baud rate, ignored
    std::array<uint64_t, 6> faults{}; // by Fault
};

// What the bus sends back for a request: the answer's bytes, held back by `delay` when the fault
// plan makes it late.
struct BusReply {
    protocol::AnswerBytes bytes{};
    std::chrono::milliseconds delay{0};
};

class Bus {
public:
    // An empty list means one module at its factory (or `stateFile`'s) address.
    Bus(std::vector<BusModuleOptions> modules, const std::string& stateFile,
        const FaultOptions& faults, std::ostream* log);
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Loads the state files (a missing one is created, one that cannot be written is an error)
    // and powers the modules up. Two modules at the same address and baud rate could never be
    // told apart: refused.
    bool Open(std::string& error);
    // Writes each module's registers to its state file, when one is named.
    bool Save(std::string& error);

    // The answer to a request, or nothing when no module answers it.
    // lineBaud: the serial line's baud rate, when the request came over one and it is known.
    std::optional<BusReply> Respond(const protocol::RequestFrame& request,
                                    std::optional<uint32_t> lineBaud);
    void CountBadFrame();
    // Lets the modules' comparators follow their values.
    void Tick();

    // The accessors below name a module by its place in the options' list (0 = the first).
    std::size_t ModuleCount();
    uint8_t Register(uint8_t reg, std::size_t module);
    void SetRegister(uint8_t reg, uint8_t value, std::size_t module);
    RegisterFile Registers(std::size_t module);
    uint32_t StatusWord(std::size_t module);
    void SetStatusWord(uint32_t status, std::size_t module);
    uint8_t WrittenOutputs(std::size_t module);
    uint8_t Outputs(std::size_t module);
    uint8_t Inputs(std::size_t module);
    uint8_t ActiveAddress(std::size_t module);
    uint8_t ActiveBaudIndex(std::size_t module);
    void SetFaults(const FaultOptions& faults);
    void PinFrequency(std::optional<double> hertz, std::size_t module);
    void PinInputs(std::optional<uint8_t> raw, std::size_t module);
    void MuteCommand(uint8_t command, bool muted, std::size_t module);
    void PowerCycle();
    // A factory-fresh module joins the running bus (factory registers, powered up now); gives its
    // place in the list. Modules that answer one request at once collide: the answer is damaged.
    std::size_t AddModule();
    // Switches off and on the modules that answer at address; gives how many.
    std::size_t RestartModules(uint8_t address);
    SimulatorCounters Counters();

private:
    struct BusModule {
        Module module;
        std::string stateFile;
        std::set<uint8_t> mutedCommands;
    };

    double Now() const;
    // The module a request reaches, or nothing (counted as for another module or baud rate).
    BusModule* Addressee(uint8_t address, std::optional<uint32_t> lineBaud);
    void Log(const protocol::RequestFrame& request, const protocol::AnswerFrame& answer,
             Fault fault);

    std::vector<BusModuleOptions> options_;
    std::ostream* log_;
    std::chrono::steady_clock::time_point start_;

    std::mutex mutex_;               // guards the members below
    std::vector<BusModule> modules_; // the constructor's, and those AddModule adds
    FaultInjector faults_;
    SimulatorCounters counters_;
};

} // namespace sim
