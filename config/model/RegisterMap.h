#pragma once
// The module's 64 one-byte registers by number. A setting wider than a byte takes consecutive
// registers, least significant byte in the lowest number; Settings.h says which setting sits
// where.

#include <array>
#include <cstddef>
#include <cstdint>

namespace config::model {

inline constexpr std::size_t kRegisterCount = 64;
using RegisterFile = std::array<uint8_t, kRegisterCount>;

enum : uint8_t {
    kRegFreqRange = 0,
    kRegK1 = 2, // low byte; the high byte follows
    kRegK2 = 5,
    kRegOutFunction0 = 8, // output i: the function at 8 + 8i
    kRegDeactLimit0 = 10, // output i: 10 + 8i .. 12 + 8i
    kRegActLimit0 = 13,   // output i: 13 + 8i .. 15 + 8i
    kRegDoutInitial = 32,
    kRegDinNegation = 33,
    kRegDoutNegation = 34,
    kRegBaudIndex = 62,
    kRegAddress = 63,
};

// Distance between the register blocks of DOUT0, DOUT1 and DOUT2.
inline constexpr uint8_t kOutputBlockStride = 8;

} // namespace config::model
