#pragma once
// Czech sentences that tell a user why the settings file could not be saved.

#include <string>
#include <string_view>

namespace data {

// Why a file could not be written, from the errno value of the failure.
std::string FileErrorText(int error);

// Why a file could not be read, from the errno value of the failure: a short Czech clause
// ("soubor neexistuje", "je to složka", ...), as strerror gives it in English.
std::string FileReadErrorText(int error);

// An entry that the file cannot keep, which the save left out.
std::string SkippedEntryText(std::string_view section, std::string_view key);

// There is no safe place for the file (no known executable directory or home).
std::string NoSettingsPlaceText();

} // namespace data
