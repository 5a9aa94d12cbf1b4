#include "cli/HostName.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <memory>

namespace cli {

namespace {

bool StartsWithLan(const std::string& link) {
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
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

bool IsInvalidDomain(std::string host) {
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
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
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    if (code != 0 || found == nullptr) {
        error =
            "počítač \"" + host + "\" nebyl nalezen" +
            (code == EAI_AGAIN ? std::string(" (překlad jmen nyní neodpovídá)") : std::string());
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    return "lan:" + std::string(text) + (colon == std::string::npos ? "" : link.substr(colon));
}

} // namespace cli
