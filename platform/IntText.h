#pragma once
// Integer text syntax of the tool.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The edit boxes' syntax: leading blanks (character 32 only), then either an optional '+' or '-'
// and decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X" (no sign before
// them). Nothing may follow. Decimal must fit a signed 32-bit number; hexadecimal takes up to 8
// digits as a 32-bit pattern ("$FFFFFFFF" is -1).
std::optional<int32_t> ParseInt(std::string_view text);

// The settings file's narrower form: an optional sign and decimal digits, or hexadecimal after
// "$", "0x" or "0X". Same ranges as ParseInt.
std::optional<int32_t> ParseIniInt(std::string_view text);

} // namespace platform
