/*
 * Rewrites the host part of a LAN link to an IPv4 address by a name lookup and leaves other links
 * untouched. ResolveLanHost cuts the host out of the text, returns numeric or empty hosts as they
 * came, and refuses .invalid names before the lookup. On failure it returns nothing and sets
 * error.
 */
#include "cli/HostName.h"

#include "platform/HostName.h"

#include <cctype>

namespace cli {

namespace {

bool StartsWithLan(const std::string& link) {
    // The length test comes first, so that link[3] exists when it is read.
    if (link.size() < 4 || link[3] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::tolower(static_cast<unsigned char>(link[i])) != "lan"[i]) {
            return false;
        }
    }
    return true;
}

// Digits and dots only: an address as written, checked as such by the link's own parser.
bool LooksNumeric(const std::string& host) {
    // Also true for an empty host or for "1.2", since no number is checked here.
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

bool IsInvalidDomain(std::string host) {
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A fully qualified name may end with a dot, so "x.invalid." is matched as "x.invalid".
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    const std::string suffix = ".invalid";
    return host == "invalid" ||
           (host.size() > suffix.size() &&
            host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

} // namespace

std::optional<std::string> ResolveLanHost(const std::string& link, std::string& error) {
    if (!StartsWithLan(link)) {
        return link;
    }
    // The search starts behind "lan:". In "lan:box:5000" it finds index 7, so the host is the 3
    // characters from index 4.
    const std::size_t colon = link.find(':', 4);
    const std::string host =
        link.substr(4, colon == std::string::npos ? std::string::npos : colon - 4);
    if (host.empty() || LooksNumeric(host)) {
        return link;
    }
    // Names under .invalid never exist (RFC 6761): told at once, without asking a name server.
    if (IsInvalidDomain(host)) {
        error = "počítač \"" + host + "\" nebyl nalezen";
        return std::nullopt;
    }
    const platform::HostLookup found = platform::FirstIpv4Address(host);
    if (found.outcome != platform::HostLookup::Outcome::Found) {
        error = "počítač \"" + host + "\" nebyl nalezen" +
                (found.outcome == platform::HostLookup::Outcome::TryLater
                     ? std::string(" (překlad jmen nyní neodpovídá)")
                     : std::string());
        return std::nullopt;
    }
    // The tail from the colon is kept, so ":5000" survives; "LAN:" comes back as "lan:".
    return "lan:" + found.address + (colon == std::string::npos ? "" : link.substr(colon));
}

} // namespace cli
