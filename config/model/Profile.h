#pragma once
// The profile: the module's whole configuration as a UTF-8 text a person can read, diff and
// edit. A first line naming the format and its version, '#' comments, blank lines, and one
// "name = value" line per setting, with the settings' names:
//
//   rt417-profile 1
//   # comment
//   address = 1
//   baud = 9600
//   frequency_range = 100kHz
//   ...
//   dout_initial = 0x00
//
// Values: baud in Bd; frequency_range 100kHz or 1kHz; doutN_function output or comparator; the
// masks (din_negation, dout_negation, dout_initial; bit n = channel n) written as 0x..; the rest
// decimal. Numbers are read with the tool's integer syntax ("$FF", "0x1F", "+7"). A profile holds
// whatever the module's registers can hold (a baud index outside the table as "index9"), since
// it is saved from a module; only a write is limited to the dialogs' ranges (HeldValues.h). The
// same names and value texts serve rt417ctl's "config set".

#include "config/model/Settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config::model {

inline constexpr const char* kProfileHeader = "rt417-profile 1";

// How a setting's value is written: a decimal number, a rate in Bd, one of two words
// (frequency_range: 100kHz/1kHz; doutN_function: output/comparator) or a mask as 0x...
enum class ValueForm { Decimal, Baud, FrequencyRange, Function, Mask };
ValueForm ValueFormOf(const Setting& setting);

// A value for every setting, in the order of Settings() (as the registers hold them: baud is
// the baud index, a mask its bits 0-7).
using ProfileValues = std::array<uint32_t, kSettingCount>;

// The settings' values of an image.
ProfileValues ProfileValuesOf(const data::ConfigImage& image);
// Stores every value into image as a module read would.
void ApplyProfileValues(const ProfileValues& values, data::ConfigImage& image);

// The text of a value as the profile writes it: "9600", "1kHz", "comparator", "0x0F", "1000".
std::string SettingValueText(const Setting& setting, uint32_t value);

// Which values a text may give: those a write accepts (the dialogs' ranges), or whatever the
// registers can hold.
enum class ValueRange { Writable, Held };

// Reads a value text of a setting (blanks around it are not part of it). Nothing, with a Czech
// reason when asked, for a text that does not convert or lies outside the range.
std::optional<uint32_t> ParseSettingValue(const Setting& setting, std::string_view text,
                                          std::string* reason = nullptr,
                                          ValueRange range = ValueRange::Writable);

// The profile of some values; comment lines ("# ..." each) follow the first line when given.
std::string ProfileText(const ProfileValues& values, std::string_view comment = {});

struct ProfileError {
    int line = 0;       // 1-based; for a missing setting, the last line of the text
    std::string reason; // Czech, without the file name or line
};

// Reads a whole profile: every setting exactly once, no unknown name, every value one the
// registers can hold.
std::optional<ProfileValues> ParseProfile(std::string_view text, ProfileError* error = nullptr);

// Reads a profile file ("-" = standard input). Nothing on failure, with error as
// "<file>:<line>: <reason>", or "<file>: <reason>" when the file cannot be read.
std::optional<ProfileValues> ReadProfileFile(const std::string& path, std::string& error);

} // namespace config::model
