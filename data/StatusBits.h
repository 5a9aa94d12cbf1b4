#pragma once
// The module's status register: 32 bits, five of them named. The status window shows the others
// as "---".

#include <array>
#include <cstdint>

struct TStatusBitName {
    uint8_t bit;
    const char* name;
};

inline constexpr std::array<TStatusBitName, 5> kNamedStatusBits = {{
    {1, "FN"},
    {2, "PRF"},
    {4, "PWR"},
    {5, "RST"},
    {6, "ERR24"},
}};

// The caption of a bit without a name.
inline constexpr const char* kUnnamedStatusBit = "---";
