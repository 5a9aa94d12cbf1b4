#pragma once
// The simulated world at the module's inputs, as a function of the time since power-up.

#include <cstdint>

namespace sim {

// Frequency at the input in Hz: a slow sine (five minutes per cycle, swinging by half the middle
// value) around the middle of the measuring range, 0-1 kHz when bit 0 of the range register is
// set, else 0-100 kHz.
double SimulatedFrequency(double secondsSincePowerUp, uint8_t freqRange);

// Decimal places the module gives a frequency in this range.
int FrequencyPlaces(uint8_t freqRange);

// States of DIN0-DIN7 before negation: a binary counter advancing once a second, so DIN0
// toggles every second and DIN7 every 128 seconds.
uint8_t SimulatedInputs(double secondsSincePowerUp);

} // namespace sim
