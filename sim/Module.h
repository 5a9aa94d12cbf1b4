#pragma once
// One RT-417 module: registers, live values, outputs, status register and identification, and
// the answer it gives to each command. No I/O and no clock of its own: the caller passes the
// time, so the model is deterministic.

#include "protocol/Frame.h"
#include "sim/ModuleRegisters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// Status register bits with a meaning in the simulator.
inline constexpr uint32_t kStatusPwr = 1u << 4; // set at power-up

// Identification: twelve characters, read four at a time by command 200 index 0, 1, 2. The tool
// shows parts 0 and 1, " v." and part 2, so part 2 is the firmware version.
inline constexpr char kIdentification[] = "RT417SIM1.02";

class Module {
public:
    explicit Module(const RegisterFile& registers = FactoryRegisters());

    // A power cycle at time now (seconds on the caller's clock): the stored address and baud
    // index take effect, the outputs take their initial state, the status register holds PWR.
    void PowerUp(double now);

    // Address and baud index in effect since the last power-up.
    uint8_t Address() const { return address_; }
    uint8_t BaudIndex() const { return baudIndex_; }

    // The module's answer to a request; the caller has already checked the address.
    protocol::AnswerFrame Answer(const protocol::RequestFrame& request, double now);

    const RegisterFile& Registers() const { return registers_; }
    uint8_t Register(uint8_t reg) const { return registers_.at(reg); }
    void SetRegister(uint8_t reg, uint8_t value) { registers_.at(reg) = value; }

    uint32_t StatusWord() const { return status_; }
    void SetStatusWord(uint32_t status) { status_ = status; }

    // DOUT0-DOUT7 as last written by command 1 (or their initial state).
    uint8_t WrittenOutputs() const { return writtenOutputs_; }
    // DOUT0-DOUT7 at the terminals: comparators where their function says so, then negation.
    uint8_t Outputs(double now);
    // DIN0-DIN7 as the module reports them: the inputs with their negation applied.
    uint8_t Inputs(double now) const;

    double Frequency(double now) const;

    // Lets the comparators follow the converted value; the simulator calls it often, since their
    // hysteresis depends on the way the value took.
    void Tick(double now);

    // Tests pin the world outside the module so that live values are predictable.
    void PinFrequency(std::optional<double> hertz) { pinnedFrequency_ = hertz; }
    void PinInputs(std::optional<uint8_t> raw) { pinnedInputs_ = raw; }

private:
    struct Live {
        uint8_t status = protocol::kModuleDone;
        std::array<uint8_t, 4> d{};
    };
    Live ReadLive(uint8_t index, double now);
    std::optional<double> ConvertedValue(double now) const;
    uint32_t Limit(uint8_t firstRegister) const;

    RegisterFile registers_;
    uint8_t address_ = 0;
    uint8_t baudIndex_ = 0;
    double powerUpTime_ = 0.0;
    uint32_t status_ = 0;
    uint8_t writtenOutputs_ = 0;
    std::array<bool, 3> comparatorOn_{};
    std::optional<double> pinnedFrequency_;
    std::optional<uint8_t> pinnedInputs_;
};

} // namespace sim
