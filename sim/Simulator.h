#pragma once
// The module simulator: a bus of modules (one by default) served over UDP and/or a
// pseudo-terminal, with optional fault injection and state files. Run serves on the calling thread;
// the accessors below may be used from another thread meanwhile (tests look into the module while
// it answers a driver).

#include "protocol/Frame.h"
#include "sim/FaultInjector.h"
#include "sim/Module.h"
#include "sim/PtyEndpoint.h"
#include "sim/RequestAssembler.h"
#include "sim/UdpEndpoint.h"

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

struct SimulatorOptions {
    bool udp = true;
    std::string udpAddress = "127.0.0.1";
    uint16_t udpPort = 5000; // 0: any free port
    bool pty = false;
    std::string ptyLink;   // a symbolic link to the pseudo-terminal, when not empty
    std::string stateFile; // the one module's state file, when `modules` is empty
    // The modules on the bus; empty means one module at its factory (or state file) address.
    std::vector<BusModuleOptions> modules;
    FaultOptions faults;         // one fault plan for the whole bus
    std::ostream* log = nullptr; // one line per request, when given
};

struct SimulatorCounters {
    uint64_t answered = 0;     // requests the module carried out (whatever became of the answer)
    uint64_t otherAddress = 0; // requests for another module, ignored
    uint64_t badFrames = 0;    // datagrams that are no request, ignored
    uint64_t wrongBaud = 0;    // serial requests sent at another baud rate, ignored
    std::array<uint64_t, 6> faults{}; // by Fault
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options);
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Loads the state files (when named; a missing one is created, one that cannot be written is
    // an error), powers the modules up and opens the endpoints. Two modules at the same address
    // and baud rate could never be told apart: refused.
    bool Open(std::string& error);
    // Serves requests until stopFd becomes readable. False with error when an endpoint fails.
    // When only UDP is served, stopFd is looked at after a wait that brought no request and at
    // least every 100 ms: a zero-length datagram to the port makes it look at once.
    bool Run(int stopFd, std::string& error);
    // Makes a Run waiting on another thread look at its stop descriptor at once.
    void Wake();
    // Writes each module's registers to its state file, when one is named.
    bool Save(std::string& error);

    uint16_t UdpPort() const { return udp_.Port(); }
    std::string PtyPath() const { return pty_.Path(); }

    // The accessors below name a module by its place in the options' list (0 = the first).
    std::size_t ModuleCount() const { return modules_.size(); }
    uint8_t Register(uint8_t reg, std::size_t module = 0);
    void SetRegister(uint8_t reg, uint8_t value, std::size_t module = 0);
    RegisterFile Registers(std::size_t module = 0);
    uint32_t StatusWord(std::size_t module = 0);
    void SetStatusWord(uint32_t status, std::size_t module = 0);
    uint8_t WrittenOutputs(std::size_t module = 0);
    uint8_t Outputs(std::size_t module = 0);
    uint8_t Inputs(std::size_t module = 0);
    uint8_t ActiveAddress(std::size_t module = 0);
    uint8_t ActiveBaudIndex(std::size_t module = 0);
    void SetFaults(const FaultOptions& faults);
    void PinFrequency(std::optional<double> hertz, std::size_t module = 0);
    void PinInputs(std::optional<uint8_t> raw, std::size_t module = 0);
    // A muted command goes unanswered by the module while the others are answered: a module
    // that is half broken (it identifies itself but its live values never come).
    void MuteCommand(uint8_t command, bool muted, std::size_t module = 0);
    // Switches every module off and on: a new address or baud index takes effect.
    void PowerCycle();
    // A factory-fresh module joins the running bus (factory registers, powered up now); gives its
    // place in the list. Modules that answer one request at once collide: the answer is damaged.
    std::size_t AddModule();
    // Switches off and on the modules that answer at address; gives how many.
    std::size_t RestartModules(uint8_t address);
    SimulatorCounters Counters();

private:
    enum class Channel { Udp, Pty };
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        Channel channel;
        sockaddr_in to;
        protocol::AnswerBytes bytes;
    };

    struct BusModule {
        Module module;
        std::string stateFile;
        std::set<uint8_t> mutedCommands;
    };

    // What a receive from the UDP socket brought.
    enum class Received { Nothing, Request, Other };

    double Now() const;
    bool RunUdpOnly(int stopFd, std::string& error);
    bool RunPolling(int stopFd, std::string& error);
    Received ServeUdp(bool wait);
    void TickModule();
    bool ServePty(std::string& error);
    // The answer bytes to send for a request and when, or nothing.
    // lineBaud: the pseudo-terminal's baud rate, when the request came over it and it is known.
    std::optional<Outgoing> Respond(const protocol::RequestFrame& request, Channel channel,
                                    std::optional<uint32_t> lineBaud = std::nullopt);
    // The module a request reaches, or nothing (counted as for another module or baud rate).
    BusModule* Addressee(uint8_t address, std::optional<uint32_t> lineBaud);
    void Send(const Outgoing& outgoing);
    void SendDue();
    int PollTimeout() const;
    void Log(const protocol::RequestFrame& request, const protocol::AnswerFrame& answer,
             Fault fault);

    SimulatorOptions options_;
    std::chrono::steady_clock::time_point start_;
    UdpEndpoint udp_;
    PtyEndpoint pty_;
    RequestAssembler serialInput_;
    std::vector<Outgoing> late_;
    std::chrono::steady_clock::time_point nextTick_;

    std::mutex mutex_;               // guards the members below
    std::vector<BusModule> modules_; // the constructor's, and those AddModule adds
    FaultInjector faults_;
    SimulatorCounters counters_;
};

} // namespace sim
