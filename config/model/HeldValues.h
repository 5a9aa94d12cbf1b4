#pragma once
// Values a module may hold outside what a load can write. A module's registers can hold more
// than the dialogs write (K1 65535, a baud index of 9, a limit above 8388607, bits a one-bit
// choice does not use), so a profile saved from it keeps every value, a comparison takes them
// as they are, and only a write refuses them. Bits the module does not use are never a
// difference.

#include "config/model/Profile.h"

#include <string>
#include <vector>

namespace config::model {

// The values a load can write, for a person: "1-1000", for baud the rates "600, 1200, ... Bd".
std::string WritableRangeText(const Setting& setting);

// "k1 = 65535 (zapsat lze jen 1-1000)".
std::string NotWritableText(const Setting& setting, uint32_t value);

// The settings whose values a load cannot write, in profile order.
std::vector<const Setting*> NotWritable(const ProfileValues& values);

// The one check of values for writing, run by every program before it writes and by the bridge
// whenever it reads a profile: of the settings to write, those whose values a write refuses, in
// the given order.
std::vector<const Setting*> RefusedForWriting(const ProfileValues& values,
                                              const std::vector<const Setting*>& settings);

// The settings whose values differ in the bits the module uses, in profile order.
std::vector<const Setting*> Differing(const ProfileValues& a, const ProfileValues& b);

} // namespace config::model
