/*
 * Derives the input frequency and the digital input states purely from elapsed time, with no
 * stored state, so equal times give equal values.
 */
#include "sim/LiveSignals.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kCycleSeconds = 300.0;

bool LowRange(uint8_t freqRange) {
    return (freqRange & 1) != 0;
}
} // namespace

double SimulatedFrequency(double secondsSincePowerUp, uint8_t freqRange) {
    const double middle = LowRange(freqRange) ? 500.0 : 50000.0;
    // The factor runs from 0.5 to 1.5, giving 250-750 Hz or 25-75 kHz, so the result never reaches
    // zero.
    return middle * (1.0 + 0.5 * std::sin(2.0 * kPi * secondsSincePowerUp / kCycleSeconds));
}

int FrequencyPlaces(uint8_t freqRange) {
    return LowRange(freqRange) ? 3 : 1;
}

uint8_t SimulatedInputs(double secondsSincePowerUp) {
    // Written as a negation so that NaN also ends here, before the conversion to an integer.
    if (!(secondsSincePowerUp > 0.0)) {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<uint64_t>(secondsSincePowerUp) & 0xFF);
}

} // namespace sim
