#pragma once
// The module simulator: one module served over UDP and/or a pseudo-terminal, with optional
// fault injection and a state file. Run serves on the calling thread; the accessors below may be
// used from another thread meanwhile (tests look into the module while it answers a driver).

#include "drivers/core/Frame.h"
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
#include <string>
#include <vector>

namespace sim {

struct SimulatorOptions {
    bool udp = true;
    std::string udpAddress = "127.0.0.1";
    uint16_t udpPort = 5000; // 0: any free port
    bool pty = false;
    std::string ptyLink; // a symbolic link to the pseudo-terminal, when not empty
    std::string stateFile;
    FaultOptions faults;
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

    // Loads the state file (when named; a missing one is created, one that cannot be written is
    // an error), powers the module up and opens the endpoints.
    bool Open(std::string& error);
    // Serves requests until stopFd becomes readable. False with error when an endpoint fails.
    // When only UDP is served, stopFd is looked at after a wait that brought no request and at
    // least every 100 ms: a zero-length datagram to the port makes it look at once.
    bool Run(int stopFd, std::string& error);
    // Makes a Run waiting on another thread look at its stop descriptor at once.
    void Wake();
    // Writes the registers to the state file, when one is named.
    bool Save(std::string& error);

    uint16_t UdpPort() const { return udp_.Port(); }
    std::string PtyPath() const { return pty_.Path(); }

    uint8_t Register(uint8_t reg);
    void SetRegister(uint8_t reg, uint8_t value);
    RegisterFile Registers();
    uint32_t StatusWord();
    void SetStatusWord(uint32_t status);
    uint8_t WrittenOutputs();
    uint8_t Outputs();
    uint8_t Inputs();
    uint8_t ActiveAddress();
    uint8_t ActiveBaudIndex();
    void SetFaults(const FaultOptions& faults);
    void PinFrequency(std::optional<double> hertz);
    void PinInputs(std::optional<uint8_t> raw);
    // Switches the module off and on: a new address or baud index takes effect.
    void PowerCycle();
    SimulatorCounters Counters();

private:
    enum class Channel { Udp, Pty };
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        Channel channel;
        sockaddr_in to;
        drivers::AnswerBytes bytes;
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
    std::optional<Outgoing> Respond(const drivers::RequestFrame& request, Channel channel);
    void Send(const Outgoing& outgoing);
    void SendDue();
    int PollTimeout() const;
    void Log(const drivers::RequestFrame& request, const drivers::AnswerFrame& answer, Fault fault);

    SimulatorOptions options_;
    std::chrono::steady_clock::time_point start_;
    UdpEndpoint udp_;
    PtyEndpoint pty_;
    RequestAssembler serialInput_;
    std::vector<Outgoing> late_;
    std::chrono::steady_clock::time_point nextTick_;

    std::mutex mutex_; // guards the members below
    Module module_;
    FaultInjector faults_;
    SimulatorCounters counters_;
};

} // namespace sim
