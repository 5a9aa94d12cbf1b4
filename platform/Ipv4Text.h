#pragma once
// An IPv4 address as the links write it: four decimal parts 0-255 and nothing else.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The address in host byte order when text is exactly "a.b.c.d", each part 0-255 in decimal with
// no leading zero (as glibc's inet_pton reads it), the same on every system; nothing otherwise.
std::optional<uint32_t> ParseIpv4Text(std::string_view text);

// Whether ParseIpv4Text takes text.
inline bool IsIpv4Text(std::string_view text) {
    return ParseIpv4Text(text).has_value();
}

} // namespace platform
