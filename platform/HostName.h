#pragma once
// Finding a host's IPv4 address by its name, as the system's resolver does (hosts file, DNS).

#include <string>

namespace platform {

struct HostLookup {
    enum class Outcome {
        Found,
        NotFound,
        TryLater, // the name service does not answer now
    };
    Outcome outcome = Outcome::NotFound;
    std::string address; // the first IPv4 address in dotted text, when found
};

HostLookup FirstIpv4Address(const std::string& host);

// This machine's own name; empty when it cannot be told.
std::string LocalHostName();

} // namespace platform
