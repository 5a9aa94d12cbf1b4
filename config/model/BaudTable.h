#pragma once
// The baud rates the module can be set to, by baud index, and the link timing value the driver's
// SetConfig gets for each. The routines keep the tool's own names; the table is config's.

#include <array>
#include <cstdint>

namespace config::model {

struct BaudRow {
    uint32_t rate;   // Bd
    uint32_t timing; // longest silence in ms between two bytes of one answer
};

inline constexpr std::array<BaudRow, 9> kBaudTable = {{
    {600, 100},
    {1200, 100},
    {2400, 50},
    {4800, 25},
    {9600, 13},
    {19200, 7},
    {38400, 5},
    {57600, 5},
    {115200, 5},
}};

inline constexpr uint8_t kBaudIndexCount = static_cast<uint8_t>(kBaudTable.size());
// 9600 Bd: what an index or rate outside the table stands for.
inline constexpr uint8_t kFallbackBaudIndex = 4;

// Rate in Bd of a baud index 0-8; 9600 for any other index.
uint32_t BaudRateFromIndex(uint8_t index);

// Index of a rate in the table by exact match; 4 (9600 Bd) for any other rate.
uint8_t BaudIndexFromRate(uint32_t rate);

// Link timing value handed to the driver's SetConfig for a baud index; 13 for any other index.
uint32_t LinkTimingFromIndex(uint8_t index);

} // namespace config::model
