#pragma once
// The module decimal number: four bytes in which the module reports a live value.
//   byte 0, 1: mantissa bits 0-15; byte 2: bits 0-6 mantissa bits 16-22, bit 7 sign;
//   byte 3: bits 0-6 the number of decimal places p, bit 7 ignored.

#include <cstdint>
#include <string>
#include <string_view>

namespace data {

// The value as a double, computed in a fixed order so it is the same to the last bit.
double DecodeModuleDecimal(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

// The double nearest the exact decimal value, for JSON: printed in its shortest form that reads
// back as it (1.787e-05, where the computed DecodeModuleDecimal gives 1.7869999999999997e-05).
// rt417ctl and the bridge give every live value through this one function.
double ModuleDecimalNumber(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

// The text of the value with p places (18 at most) and the given decimal separator (UTF-8).
std::string ModuleDecimalText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                              std::string_view decimalSeparator);

} // namespace data
