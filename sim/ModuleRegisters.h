#pragma once
// The module's 64 one-byte registers: their numbers and the factory image, which is the tool's
// default configuration.

#include <array>
#include <cstdint>

namespace sim {

inline constexpr std::size_t kRegisterCount = 64;
using RegisterFile = std::array<uint8_t, kRegisterCount>;

enum : uint8_t {
    kRegFreqRange = 0,
    kRegK1 = 2, // low byte; the high byte follows
    kRegK2 = 5,
    kRegOutFunction0 = 8, // output i: function at 8 + 8i
    kRegDeactLimit0 = 10, // output i: 10 + 8i .. 12 + 8i, least significant byte first
    kRegActLimit0 = 13,   // output i: 13 + 8i .. 15 + 8i
    kRegDoutInitial = 32,
    kRegDinNegation = 33,
    kRegDoutNegation = 34,
    kRegBaudIndex = 62,
    kRegAddress = 63,
};

inline constexpr uint8_t kBaudIndexCount = 9;
inline constexpr std::array<uint32_t, kBaudIndexCount> kBaudRates = {
    600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

inline RegisterFile FactoryRegisters() {
    RegisterFile r{};
    r[kRegAddress] = 1;
    r[kRegBaudIndex] = 4;
    r[kRegK1] = 1;
    r[kRegK2] = 1;
    r[kRegDinNegation] = 0xFF;
    r[kRegDoutNegation] = 0xFF;
    return r;
}

} // namespace sim
