/*
 * Packs a double into four bytes by trying the most decimal places first and dropping one per pass
 * until the rounded magnitude fits 23 bits. Non-finite input is encoded as zero.
 */
#include "sim/DecimalEncoding.h"

#include <algorithm>
#include <cmath>

namespace sim {

bool FitsModuleDecimal(double value) {
    // Rounding comes before the comparison, so 8388607.4 fits and 8388607.5 does not.
    return std::isfinite(value) && std::round(std::fabs(value)) <= kMaxMantissa;
}

std::array<uint8_t, 4> EncodeModuleDecimal(double value, int maxPlaces) {
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    const bool negative = value < 0.0;
    const double magnitude = std::fabs(value);
    int places = std::clamp(maxPlaces, 0, 127);
    uint32_t mantissa = kMaxMantissa;
    // With maxPlaces 9, 1234.5 ends at 3 places and mantissa 1234500, since 4 places would need
    // 12345000. If even 0 places is too many, the mantissa keeps its maximum and places leaves the
    // loop at -1.
    for (; places >= 0; --places) {
        const double scaled = std::round(magnitude * std::pow(10.0, places));
        if (scaled <= kMaxMantissa) {
            mantissa = static_cast<uint32_t>(scaled);
            break;
        }
    }
    places = std::max(places, 0);
    // A zero never carries the sign, whatever rounding made of a tiny negative value.
    const uint8_t sign = (negative && mantissa != 0) ? 0x80 : 0x00;
    return {static_cast<uint8_t>(mantissa & 0xFF), static_cast<uint8_t>((mantissa >> 8) & 0xFF),
            static_cast<uint8_t>(((mantissa >> 16) & 0x7F) | sign), static_cast<uint8_t>(places)};
}

} // namespace sim
