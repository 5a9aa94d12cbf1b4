/*
 * Looks up a host's first IPv4 address through Winsock and reads this machine's DNS host name,
 * converting between UTF-8 and Windows wide text on the way. The lookup holds a Winsock session
 * for its whole length, since the resolver calls need one; if it did not start, the answer is
 * TryLater.
 */
#include "platform/HostName.h"

#include "platform/WindowsText.h"
#include "platform/WinsockSession.h"

#include "platform/LeanWindows.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform {

HostLookup FirstIpv4Address(const std::string& host) {
    const WinsockSession winsock;
    HostLookup lookup;
    if (!winsock.Started()) {
        lookup.outcome = HostLookup::Outcome::TryLater;
        return lookup;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    const int code = ::GetAddrInfoW(WideText(host).c_str(), nullptr, &hints, &found);
    if (code != 0 || found == nullptr) {
        if (found != nullptr) {
            ::FreeAddrInfoW(found);
        }
        lookup.outcome =
            code == WSATRY_AGAIN ? HostLookup::Outcome::TryLater : HostLookup::Outcome::NotFound;
        return lookup;
    }
    wchar_t text[INET_ADDRSTRLEN] = {};
    // The hints allow AF_INET only, so the entry's address can be read as a sockaddr_in.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::InetNtopW(AF_INET, &address->sin_addr, text, INET_ADDRSTRLEN);
    ::FreeAddrInfoW(found);
    lookup.outcome = HostLookup::Outcome::Found;
    lookup.address = Utf8Text(text);
    return lookup;
}

std::string LocalHostName() {
    wchar_t name[256] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        return {};
    }
    // On success size has become the length without the closing zero: "bench" gives 5, so exactly
    // the name is copied.
    return Utf8Text(std::wstring(name, size));
}

} // namespace platform
