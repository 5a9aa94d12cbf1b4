#pragma once
// Host names in a LAN link: lan:HOST[:PORT] becomes lan:IPV4[:PORT], resolved once, before
// anything is opened, so that the driver gets the IPv4 text it takes.

#include <optional>
#include <string>

namespace cli {

// The link text with a LAN link's host name replaced by its first IPv4 address. Any other link,
// and a LAN link that already gives an IPv4 address, comes back as it is. Nothing, with a Czech
// reason naming the host, when the name is not found.
std::optional<std::string> ResolveLanHost(const std::string& link, std::string& error);

} // namespace cli
