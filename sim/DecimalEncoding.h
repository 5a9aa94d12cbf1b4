#pragma once
// Encoding of a value as the module decimal number in which the module reports live values:
// sign and 23-bit magnitude in bytes 0-2, the number of decimal places in byte 3.

#include <array>
#include <cstdint>

namespace sim {

inline constexpr uint32_t kMaxMantissa = 0x7FFFFF;

// True when value has a module decimal number, at least without decimal places.
bool FitsModuleDecimal(double value);

// The four bytes (D1-D4 of an answer) for value with as many decimal places as the mantissa
// holds, at most maxPlaces (0-127). A value too large even without places is saturated.
std::array<uint8_t, 4> EncodeModuleDecimal(double value, int maxPlaces);

} // namespace sim
