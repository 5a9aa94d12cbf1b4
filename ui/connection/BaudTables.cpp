/*
 * Translates between baud indexes, rates and link timing values through a single table. A row's
 * position is its baud index, so reordering rows changes the meaning of each index.
 */
#include "ui/connection/BaudTables.h"

#include <array>
#include <cstddef>

namespace {

struct BaudRow {
    uint32_t rate;
    uint32_t timing;
};

constexpr std::array<BaudRow, 9> kBaudTable = {{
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

// Must stay a valid row, as RowOrFallback uses it unchecked; index 255, for example, gives row 4
// with 9600 and 13.
constexpr uint8_t kFallbackIndex = 4;

const BaudRow& RowOrFallback(uint8_t index) {
    return kBaudTable[index < kBaudTable.size() ? index : kFallbackIndex];
}

} // namespace

uint32_t BaudRateFromIndex(uint8_t index) {
    return RowOrFallback(index).rate;
}

uint8_t BaudIndexFromRate(uint32_t rate) {
    for (std::size_t i = 0; i < kBaudTable.size(); ++i) {
        if (kBaudTable[i].rate == rate) {
            return static_cast<uint8_t>(i);
        }
    }
    return kFallbackIndex;
}

uint32_t LinkTimingFromIndex(uint8_t index) {
    return RowOrFallback(index).timing;
}
