#pragma once
// The module simulator: a bus of modules (one by default) served over UDP and/or a
// pseudo-terminal, with optional fault injection and state files. Run serves on the calling thread;
// the accessors below may be used from another thread meanwhile (tests look into the module while
// it answers a driver).

#include "platform/PseudoTerminal.h"
#include "platform/StopEvent.h"
#include "platform/UdpSocket.h"
#include "protocol/Frame.h"
#include "sim/Bus.h"
#include "sim/LineClock.h"
#include "sim/RequestAssembler.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

struct SimulatorOptions {
    bool udp = true;
    std::string udpAddress = "127.0.0.1";
    uint16_t udpPort = 5000; // 0: any free port
    bool pty = false;
    std::string ptyLink; // a symbolic link to the pseudo-terminal, when not empty
    // The pseudo-terminal keeps a real line's time at the rate the driver set: each byte takes
    // 10 bit times each way, and an answer starts `turnaround` after the request's last byte.
    bool lineTime = false;
    std::chrono::microseconds turnaround{5000};
    std::string stateFile; // the one module's state file, when `modules` is empty
    // The modules on the bus; empty means one module at its factory (or state file) address.
    std::vector<BusModuleOptions> modules;
    FaultOptions faults;         // one fault plan for the whole bus
    std::ostream* log = nullptr; // one line per request, when given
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
    // Serves requests until stop is raised. False with error when an endpoint fails.
    // When only UDP is served, stop is looked at after a wait that brought no request and at
    // least every 100 ms: a zero-length datagram to the port makes it look at once.
    bool Run(const platform::StopEvent& stop, std::string& error);
    // Makes a Run waiting on another thread look at its stop event at once.
    void Wake();
    // Writes each module's registers to its state file, when one is named.
    bool Save(std::string& error);

    uint16_t UdpPort() const { return udp_.Port(); }
    std::string PtyPath() const { return pty_.Path(); }

    // The accessors below name a module by its place in the options' list (0 = the first).
    std::size_t ModuleCount() { return bus_.ModuleCount(); }
    uint8_t Register(uint8_t reg, std::size_t module = 0) { return bus_.Register(reg, module); }
    void SetRegister(uint8_t reg, uint8_t value, std::size_t module = 0) {
        bus_.SetRegister(reg, value, module);
    }
    RegisterFile Registers(std::size_t module = 0) { return bus_.Registers(module); }
    uint32_t StatusWord(std::size_t module = 0) { return bus_.StatusWord(module); }
    void SetStatusWord(uint32_t status, std::size_t module = 0) {
        bus_.SetStatusWord(status, module);
    }
    uint8_t WrittenOutputs(std::size_t module = 0) { return bus_.WrittenOutputs(module); }
    uint8_t Outputs(std::size_t module = 0) { return bus_.Outputs(module); }
    uint8_t Inputs(std::size_t module = 0) { return bus_.Inputs(module); }
    uint8_t ActiveAddress(std::size_t module = 0) { return bus_.ActiveAddress(module); }
    uint8_t ActiveBaudIndex(std::size_t module = 0) { return bus_.ActiveBaudIndex(module); }
    void SetFaults(const FaultOptions& faults) { bus_.SetFaults(faults); }
    void PinFrequency(std::optional<double> hertz, std::size_t module = 0) {
        bus_.PinFrequency(hertz, module);
    }
    void PinInputs(std::optional<uint8_t> raw, std::size_t module = 0) {
        bus_.PinInputs(raw, module);
    }
    // A muted command goes unanswered by the module while the others are answered: a module
    // that is half broken (it identifies itself but its live values never come).
    void MuteCommand(uint8_t command, bool muted, std::size_t module = 0) {
        bus_.MuteCommand(command, muted, module);
    }
    // Switches every module off and on: a new address or baud index takes effect.
    void PowerCycle() { bus_.PowerCycle(); }
    // A factory-fresh module joins the running bus (factory registers, powered up now); gives its
    // place in the list. Modules that answer one request at once collide: the answer is damaged.
    std::size_t AddModule() { return bus_.AddModule(); }
    // Switches off and on the modules that answer at address; gives how many.
    std::size_t RestartModules(uint8_t address) { return bus_.RestartModules(address); }
    SimulatorCounters Counters() { return bus_.Counters(); }
    // With lineTime: how much later than the line's time an answer's first byte went out, at
    // worst since the last reset. On a busy host the simulator may fall behind the line it keeps.
    std::chrono::microseconds LineLateness() const {
        return std::chrono::microseconds(lineLateness_.load());
    }
    // With lineTime: when the terminal's first bytes since the last reset were read. A request
    // read late is answered late by as much, which LineLateness does not show.
    std::optional<std::chrono::steady_clock::time_point> FirstReadSinceReset() const {
        const int64_t at = firstRead_.load();
        if (at == 0) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at));
    }
    void ResetLineLateness() {
        lineLateness_.store(0);
        firstRead_.store(0);
    }

private:
    enum class Channel { Udp, Pty };
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        Channel channel;
        platform::UdpPeer to;
        protocol::AnswerBytes bytes;
        uint8_t first = 0; // the part of bytes to send
        uint8_t count = protocol::kAnswerSize;
        bool startsAnswer = false; // the first byte of an answer sent at the line's time
    };

    // What a receive from the UDP socket brought.
    enum class Received { Nothing, Request, Other };

    bool RunUdpOnly(const platform::StopEvent& stop, std::string& error);
    bool RunPolling(const platform::StopEvent& stop, std::string& error);
    // What came, and why the socket failed when it did.
    Received ServeUdp(bool wait, std::string& failure);
    void TickModule();
    bool ServePty(std::string& error);
    // The answer bytes to send for a request and when, or nothing.
    // lineBaud: the pseudo-terminal's baud rate, when the request came over it and it is known.
    std::optional<Outgoing> Respond(const protocol::RequestFrame& request, Channel channel,
                                    std::optional<uint32_t> lineBaud = std::nullopt);
    void Send(const Outgoing& outgoing);
    void SendDue();
    std::chrono::microseconds PollWait() const;
    int ReceiveTimeoutMs() const;
    void ServePtyRequests(const uint8_t* bytes, std::size_t size, std::optional<uint32_t> lineBaud);

    SimulatorOptions options_;
    platform::UdpSocket udp_;
    platform::PseudoTerminal pty_;
    RequestAssembler serialInput_;
    LineClock lineClock_;
    std::atomic<int64_t> lineLateness_{0}; // microseconds
    std::atomic<int64_t> firstRead_{0};    // steady clock ticks; 0: none since the reset
    std::vector<Outgoing> late_;
    std::chrono::steady_clock::time_point nextTick_;
    Bus bus_;
};

} // namespace sim
