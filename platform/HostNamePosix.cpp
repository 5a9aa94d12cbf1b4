/*
 * Asks the system's resolver for a host's IPv4 addresses and gives the first as dotted text, and
 * reads this machine's own name.
 */
#include "platform/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace platform {

HostLookup FirstIpv4Address(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // Frees the list on every return; a null pointer is not passed to freeaddrinfo.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    HostLookup lookup;
    if (code != 0 || found == nullptr) {
        lookup.outcome =
            code == EAI_AGAIN ? HostLookup::Outcome::TryLater : HostLookup::Outcome::NotFound;
        return lookup;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    lookup.outcome = HostLookup::Outcome::Found;
    lookup.address = text;
    return lookup;
}

std::string LocalHostName() {
    char host[256] = {};
    // The last byte is held back and stays zero, so the name ends properly even if it was cut
    // short.
    if (::gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    return host;
}

} // namespace platform
