#pragma once
// Samples for tests: values given as numbers with their decimal places, as the module sends them.

#include "trend/Sample.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace trend {

// 2026-03-14 08:26:53.589 UTC
inline constexpr int64_t kPiDay = 1'773'476'813'589;

// A module decimal number of value with the given places (|value| * 10^places < 2^23).
inline DecimalBytes Decimal(double value, int places) {
    const auto mantissa =
        static_cast<uint32_t>(std::llround(std::fabs(value) * std::pow(10.0, places)));
    return {static_cast<uint8_t>(mantissa), static_cast<uint8_t>(mantissa >> 8),
            static_cast<uint8_t>(((mantissa >> 16) & 0x7F) | (value < 0 ? 0x80 : 0)),
            static_cast<uint8_t>(places)};
}

// Frequency f with two places, its period with six, the converted value 2f with two.
inline Sample Good(int64_t timeMs, double f) {
    Sample s;
    s.timeMs = timeMs;
    s.steadyMs = timeMs; // both clocks agree unless a test sets them apart
    s.Set(Quantity::Frequency, Decimal(f, 2));
    s.Set(Quantity::Period, Decimal(1.0 / f, 6));
    s.Set(Quantity::Converted, Decimal(2 * f, 2));
    return s;
}

// A poll that failed at its first read.
inline Sample Failed(int64_t timeMs, std::string message = "chyba spojení") {
    Sample s;
    s.timeMs = timeMs;
    s.steadyMs = timeMs; // both clocks agree unless a test sets them apart
    s.message = std::move(message);
    return s;
}

} // namespace trend
