#pragma once
// The converter's IPv4 address as the tool hands it to Init: dotted-decimal text.

#include <cstdint>
#include <optional>

namespace drivers {

// Four decimal numbers 0-255 of one to three digits, separated by dots, and nothing else (no
// blanks, no leading zeros that other parsers read as octal). Reads at most 16 bytes of text,
// so a text without its terminating zero is refused without reading past them. Gives the
// address in host byte order.
std::optional<uint32_t> ParseIpv4(const char* text);

} // namespace drivers
