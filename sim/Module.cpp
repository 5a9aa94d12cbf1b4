/*
 * Simulates the module: answers request frames from its registers and live values, and works out
 * its digital outputs. PowerUp copies the start values out of the registers, which themselves
 * outlive a restart. Answer dispatches on the command and leaves live values to ReadLive, while
 * Tick moves the comparators, whose state Outputs merges with the last written outputs. Every
 * time-dependent method takes the current time from the caller, on the same scale as the time
 * given to PowerUp.
 */
#include "sim/Module.h"

#include "sim/DecimalEncoding.h"
#include "sim/LiveSignals.h"
// The command codes and live-value indexes, as the tool sends them.
#include "protocol/ModuleCommands.h"

namespace sim {

namespace {

constexpr int kPeriodPlaces = 9;

// A register read or write names its register twice (D1, D2), as a guard against a damaged
// request, and has index 0.
bool NamesValidRegister(const protocol::RequestFrame& request) {
    // The range is tested on D1 alone; equality then covers D2, so D1 may be used as an array
    // index afterwards.
    return request.index == 0 && request.d[1] < kRegisterCount && request.d[2] == request.d[1];
}

} // namespace

Module::Module(const RegisterFile& registers) : registers_(registers) {
    PowerUp(0.0);
}

void Module::PowerUp(double now) {
    // Address and baud index are copies taken here. A write to their registers changes what a read
    // returns at once, but answers keep the old address until the next PowerUp.
    address_ = registers_[kRegAddress];
    baudIndex_ = registers_[kRegBaudIndex];
    powerUpTime_ = now;
    status_ = kStatusPwr;
    writtenOutputs_ = registers_[kRegDoutInitial];
    comparatorOn_ = {};
}

protocol::AnswerFrame Module::Answer(const protocol::RequestFrame& request, double now) {
    protocol::AnswerFrame answer;
    answer.address = address_;
    answer.sequence = request.sequence;
    // Success is assumed; the branches below only overwrite the status when they refuse.
    answer.status = protocol::kModuleDone;
    const auto& d = request.d;
    auto& out = answer.d;

    switch (request.command) {
    case protocol::kCmdReadLive:
        if (request.index == protocol::kLiveDigitalIo) {
            out[1] = Inputs(now);
        } else {
            const Live live = ReadLive(request.index, now);
            answer.status = live.status;
            for (std::size_t i = 0; i < live.d.size(); ++i) {
                // The four value bytes go to D1-D4, hence the offset of one; out[0] is not
                // touched.
                out[1 + i] = live.d[i];
            }
        }
        break;
    case protocol::kCmdWriteLive:
        if (request.index == protocol::kLiveDigitalIo) {
            writtenOutputs_ = d[1];
        } else {
            answer.status = protocol::kModuleBadIndex;
        }
        break;
    case protocol::kCmdReadStatus:
        if (request.index == 0) {
            for (int i = 0; i < 4; ++i) {
                // Lowest byte first: a status of 0x00000102 is sent as 02 01 00 00.
                out[1 + i] = static_cast<uint8_t>(status_ >> (8 * i));
            }
        } else {
            answer.status = protocol::kModuleBadIndex;
        }
        break;
    case protocol::kCmdClearStatus:
        if (request.index == 0) {
            // This also drops the power-up flag, which only PowerUp sets again.
            status_ = 0;
        } else {
            answer.status = protocol::kModuleBadIndex;
        }
        break;
    case protocol::kCmdRegisterRead:
        if (!NamesValidRegister(request)) {
            answer.status = protocol::kModuleBadIndex;
        } else {
            out[1] = out[2] = d[1];
            out[3] = registers_[d[1]];
        }
        break;
    // The new value comes twice as well, in D3 and D4, and nothing is stored unless both agree.
    // The register check must come first because D1 indexes the register array.
    case protocol::kCmdRegisterWrite:
        if (!NamesValidRegister(request)) {
            answer.status = protocol::kModuleBadIndex;
        } else if (d[4] != d[3] || (d[1] == kRegBaudIndex && d[3] >= kBaudIndexCount)) {
            // A baud index outside the table would leave the module deaf after its next start.
            answer.status = protocol::kModuleValueRefused;
        } else {
            registers_[d[1]] = d[3];
        }
        break;
    case protocol::kCmdIdentRead:
        if (request.index < 3) {
            for (int i = 0; i < 4; ++i) {
                // Each index selects four characters of the identification: index 2 gives
                // characters 8 to 11.
                out[1 + i] = static_cast<uint8_t>(kIdentification[4 * request.index + i]);
            }
        } else {
            answer.status = protocol::kModuleBadIndex;
        }
        break;
    default:
        answer.status = protocol::kModuleUnknownCommand;
        break;
    }
    // A refused request carries no data, whatever its branch has already filled in.
    if (answer.status != protocol::kModuleDone) {
        out = {};
    }
    return answer;
}

Module::Live Module::ReadLive(uint8_t index, double now) {
    Live live;
    // The range is read from the register on each call, so a write to it takes effect without a
    // restart.
    const uint8_t range = registers_[kRegFreqRange];
    const int places = FrequencyPlaces(range);
    switch (index) {
    case protocol::kLiveFrequency:
        live.d = EncodeModuleDecimal(Frequency(now), places);
        break;
    case protocol::kLivePeriod: {
        const double f = Frequency(now);
        // A pinned frequency may be 0, for which the period is reported as 0 instead of dividing.
        // At 50000 Hz the period of 0.00002 s becomes mantissa 20000 with 9 places.
        live.d = EncodeModuleDecimal(f > 0.0 ? 1.0 / f : 0.0, kPeriodPlaces);
        break;
    }
    case protocol::kLiveConverted: {
        // A value the module cannot give (K2 = 0, or too large for its decimal number) is
        // refused rather than sent as some other number.
        const std::optional<double> converted = ConvertedValue(now);
        if (converted && FitsModuleDecimal(*converted)) {
            live.d = EncodeModuleDecimal(*converted, places);
        } else {
            live.status = protocol::kModuleValueRefused;
        }
        break;
    }
    default:
        live.status = protocol::kModuleBadIndex;
        break;
    }
    return live;
}

double Module::Frequency(double now) const {
    // A pinned frequency replaces the simulated one for every user: live readings, the converted
    // value and the comparators.
    if (pinnedFrequency_) {
        return *pinnedFrequency_;
    }
    return SimulatedFrequency(now - powerUpTime_, registers_[kRegFreqRange]);
}

// Frequency x K1 / K2; none while K2 is 0, which the tool never writes but a register can hold.
std::optional<double> Module::ConvertedValue(double now) const {
    // Both factors are 16-bit values in two consecutive registers, low byte first.
    const unsigned k1 = registers_[kRegK1] | (registers_[kRegK1 + 1] << 8);
    const unsigned k2 = registers_[kRegK2] | (registers_[kRegK2 + 1] << 8);
    if (k2 == 0) {
        return std::nullopt;
    }
    // The product is formed in floating point from left to right, so it neither overflows nor
    // loses the fraction: 1001 Hz with K1 = 1 and K2 = 2 gives 500.5.
    return Frequency(now) * k1 / k2;
}

uint32_t Module::Limit(uint8_t firstRegister) const {
    // Three registers, low byte first: 0x10, 0x27, 0x00 make 10000.
    return registers_[firstRegister] | (registers_[firstRegister + 1] << 8) |
           (registers_[firstRegister + 2] << 16);
}

// Each comparator watches the converted value with hysteresis: it switches on at the
// activation limit and off at the deactivation limit, whichever side of each other they lie.
void Module::Tick(double now) {
    const std::optional<double> value = ConvertedValue(now);
    // Without a converted value the comparators keep their last state.
    if (!value) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const double act =
            Limit(static_cast<uint8_t>(kRegActLimit0 + config::model::kOutputBlockStride * i));
        const double deact =
            Limit(static_cast<uint8_t>(kRegDeactLimit0 + config::model::kOutputBlockStride * i));
        bool& on = comparatorOn_[i];
        // With activation 100 and deactivation 80 the output switches on at 100, holds at 90 and
        // goes off at 80. With the two swapped it switches on at 80 or below and off at 100 or
        // above. Equal limits take the first branch, which leaves no band in which the state is
        // held.
        if (act >= deact) {
            if (*value >= act) {
                on = true;
            } else if (*value <= deact) {
                on = false;
            }
        } else {
            if (*value <= act) {
                on = true;
            } else if (*value >= deact) {
                on = false;
            }
        }
    }
}

uint8_t Module::Outputs(double now) {
    // The comparators must be brought up to this moment first. Hysteresis depends on the values
    // seen so far, so a peak between two calls of Tick goes unnoticed.
    Tick(now);
    uint8_t logical = writtenOutputs_;
    for (int i = 0; i < 3; ++i) {
        // Bit 0 of the function register hands the output to its comparator, which then overrides
        // the written bit. The written value itself is kept and shows again once the bit is
        // cleared.
        if (registers_[kRegOutFunction0 + config::model::kOutputBlockStride * i] & 1) {
            const uint8_t bit = static_cast<uint8_t>(1u << i);
            logical = static_cast<uint8_t>(comparatorOn_[i] ? (logical | bit) : (logical & ~bit));
        }
    }
    // Negation comes last and so applies to written and comparator outputs alike: a comparator
    // that is on with its negation bit set gives 0.
    return static_cast<uint8_t>(logical ^ registers_[kRegDoutNegation]);
}

uint8_t Module::Inputs(double now) const {
    // Pinned inputs are negated just as simulated ones are, so they stand for the raw levels, not
    // for what a read returns.
    const uint8_t raw = pinnedInputs_ ? *pinnedInputs_ : SimulatedInputs(now - powerUpTime_);
    return static_cast<uint8_t>(raw ^ registers_[kRegDinNegation]);
}

} // namespace sim
