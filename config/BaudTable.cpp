/*
 * Looks up rates and link timings in kBaudTable, with the fallback row for anything outside it.
 */
#include "config/BaudTable.h"

namespace {

const config::TBaudRow& RowOrFallback(uint8_t index) {
    return config::kBaudTable[index < config::kBaudIndexCount ? index : config::kFallbackBaudIndex];
}

} // namespace

uint32_t BaudRateFromIndex(uint8_t index) {
    return RowOrFallback(index).rate;
}

uint8_t BaudIndexFromRate(uint32_t rate) {
    // Exact match only, so the fallback index may also mean that the rate was not found.
    for (uint8_t i = 0; i < config::kBaudIndexCount; ++i) {
        if (config::kBaudTable[i].rate == rate) {
            return i;
        }
    }
    return config::kFallbackBaudIndex;
}

uint32_t LinkTimingFromIndex(uint8_t index) {
    return RowOrFallback(index).timing;
}
