#pragma once
// Values a module may hold outside what a load can write. A module's registers can hold more
// than the dialogs write (K1 65535, a baud index of 9, a limit above 8388607, bits a one-bit
// choice does not use), so a profile saved from it keeps every value, a comparison takes them
// as they are, and only a write refuses them. Bits the module does not use are never a
// difference.

#include "config/Profile.h"

#include <string>
#include <vector>

namespace config {

// The values a load can write, for a person: "1-1000", for baud the rates "600, 1200, ... Bd".
std::string WritableRangeText(const TSetting& setting);

// "k1 = 65535 (zapsat lze jen 1-1000)".
std::string NotWritableText(const TSetting& setting, uint32_t value);

// The settings whose values a load cannot write, in profile order.
std::vector<const TSetting*> NotWritable(const TProfileValues& values);

// The settings whose values differ in the bits the module uses, in profile order.
std::vector<const TSetting*> Differing(const TProfileValues& a, const TProfileValues& b);

} // namespace config
