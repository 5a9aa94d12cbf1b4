/*
 * Translates between baud indexes, rates and link timings by way of kBaudTable.
 */
#include "config/model/BaudTable.h"

namespace config::model {

namespace {

const BaudRow& RowOrFallback(uint8_t index) {
    // Index 9 is past the last row, so it gives row 4: 9600 Bd, timing 13.
    return kBaudTable[index < kBaudIndexCount ? index : kFallbackBaudIndex];
}

} // namespace

uint32_t BaudRateFromIndex(uint8_t index) {
    return RowOrFallback(index).rate;
}

uint8_t BaudIndexFromRate(uint32_t rate) {
    // 19200 gives 5; 14400 is not listed and gives 4, just as 9600 does.
    for (uint8_t i = 0; i < kBaudIndexCount; ++i) {
        if (kBaudTable[i].rate == rate) {
            return i;
        }
    }
    return kFallbackBaudIndex;
}

uint32_t LinkTimingFromIndex(uint8_t index) {
    return RowOrFallback(index).timing;
}

} // namespace config::model
