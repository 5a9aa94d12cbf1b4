#pragma once
// Times of the journal: ISO 8601 with the local offset, so that entries of sites in other zones
// compare.

#include <ctime>
#include <optional>
#include <string>

namespace journal {

// Now, in the programs' one time format: "2026-12-15T21:04:05.123+01:00" (platform/IsoTime.h).
std::string NowIsoTime();

// The moment of "YYYY-MM-DD" (four digits of the year, a day the calendar has),
// "YYYY-MM-DDTHH:MM[:SS]" (or a blank for the T), with an optional offset "Z", "+HH:MM" or "+HHMM";
// seconds may carry a fraction, which is ignored; without one the local zone. nullopt for anything
// else.
std::optional<std::time_t> ParseIsoTime(const std::string& text);

} // namespace journal
