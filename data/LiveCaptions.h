#pragma once
// Captions of the live-value windows that the command-line program prints as well.

#include <array>

namespace data {

// The status register window's caption of each of the 32 bits; unnamed bits show "---".
inline constexpr std::array<const char*, 32> kStatusBitCaptions = {
    "---", "FN",  "PRF", "---", "PWR", "RST", "ERR24", "---", // bits 0-7
    "---", "---", "---", "---", "---", "---", "---",   "---", // bits 8-15
    "---", "---", "---", "---", "---", "---", "---",   "---", // bits 16-23
    "---", "---", "---", "---", "---", "---", "---",   "---", // bits 24-31
};

// The frequency input window's captions of its three values.
inline constexpr const char* kFrequencyCaption = "Frekvence  [Hz]";
inline constexpr const char* kPeriodCaption = "Perioda  [s]";
inline constexpr const char* kConvertedCaption = "Přepočet";

} // namespace data
