#pragma once
// An IPv4 address as the links write it: four decimal parts 0-255 and nothing else.

#include <string_view>

namespace platform {

// Whether text is exactly "a.b.c.d", each part 0-255 in decimal with no leading zero (as glibc's
// inet_pton reads it), and the same on every system.
bool IsIpv4Text(std::string_view text);

} // namespace platform
