#include "config/model/LinkChoice.h"

#include "platform/Ipv4Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace config::model {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // UTF-8 bytes can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Empty text gives false, so callers need no check of their own for a missing number.
bool AllOf(std::string_view text, int (*predicate)(int)) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [predicate](unsigned char c) { return predicate(c) != 0; });
}

// Decimal digits only, no sign or blanks; nothing when above max.
std::optional<uint32_t> Decimal(std::string_view text, uint32_t max) {
    // Ten digits reach at most 9999999999, which fits the 64-bit value below, so the sum cannot
    // overflow before it is compared with max. Leading zeros count towards the ten.
    if (!AllOf(text, isdigit) || text.size() > 10) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Takes the base in hexadecimal with one optional marker: "0x300", "$300", "300h" and plain "300"
// all give 0x300. Only one marker is removed, so "0x300h" fails on the remaining h.
std::optional<uint16_t> IsaBase(std::string_view text) {
    if (text.size() >= 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
        text.remove_prefix(2);
    } else if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
    }
    // One to four hexadecimal digits: stoul then cannot throw, and the result fits 16 bits.
    if (!AllOf(text, isxdigit) || text.size() > 4) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(std::stoul(std::string(text), nullptr, 16));
}

bool IsIpv4(const std::string& text) {
    return platform::IsIpv4Text(text);
}

// Returns false whatever happens, so that Parse can report and leave in one statement; a caller
// that wants no reason passes null.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

bool Parse(std::string_view text, LinkChoice& choice, std::string* error) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    // Without a colon find gives npos, and substr then takes the whole text as the name.
    const std::size_t colon = text.find(':');
    const std::string name = Lower(text.substr(0, colon));
    const bool hasValue = colon != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(colon + 1) : std::string_view();

    if (name == "pci" || name == "usb") {
        // A bare colon counts as a parameter too, so "usb:" is refused.
        if (hasValue) {
            return Fail(error, "Rozhraní " + name + " nemá parametr: " + quoted);
        }
        choice.kind = name == "pci" ? data::kLinkPci : data::kLinkUsb;
        return true;
    }
    if (name != "com" && name != "isa" && name != "lan") {
        return Fail(error, "Neznámý typ rozhraní " + quoted + ", platné: " + kLinkChoiceSyntax);
    }
    if (value.empty()) {
        return Fail(error, "Rozhraní " + name + " potřebuje parametr: " + quoted);
    }
    if (name == "com") {
        const std::optional<uint32_t> number = Decimal(value, 255);
        // Decimal has only an upper limit, so 0 is refused here.
        if (!number || *number == 0) {
            return Fail(error, "Číslo portu COMx musí být v rozsahu 1-255: " + quoted);
        }
        // The choice is changed only after the parameter has passed, here and in the other
        // branches.
        choice.kind = data::kLinkCom;
        choice.comPortNumber = static_cast<uint8_t>(*number);
        return true;
    }
    if (name == "isa") {
        const std::optional<uint16_t> base = IsaBase(value);
        if (!base) {
            return Fail(error, "Bázová adresa KD-418 musí být šestnáctková, 0-FFFF (např. 300h): " +
                                   quoted);
        }
        choice.kind = data::kLinkIsa;
        choice.isaBaseAddress = *base;
        return true;
    }
    const std::size_t portColon = value.find(':');
    const std::string ip(value.substr(0, portColon));
    if (!IsIpv4(ip)) {
        return Fail(error, "Neplatná IP adresa: " + quoted);
    }
    uint32_t port = kDefaultUdpPort;
    if (portColon != std::string_view::npos) {
        const std::optional<uint32_t> parsed = Decimal(value.substr(portColon + 1), 65535);
        if (!parsed || *parsed == 0) {
            return Fail(error, "UDP port musí být v rozsahu 1-65535: " + quoted);
        }
        port = *parsed;
    }
    choice.kind = data::kLinkLan;
    choice.ipAddress = ip;
    choice.udpPort = port;
    return true;
}

} // namespace

bool operator==(const LinkChoice& a, const LinkChoice& b) {
    // Every field counts, including those the kind does not use: two COM choices with the same
    // port but different IP addresses are unequal.
    return a.kind == b.kind && a.comPortNumber == b.comPortNumber &&
           a.isaBaseAddress == b.isaBaseAddress && a.ipAddress == b.ipAddress &&
           a.udpPort == b.udpPort;
}

std::optional<LinkChoice> ParseLinkChoice(std::string_view text, std::string* error) {
    LinkChoice choice;
    if (!Parse(text, choice, error)) {
        return std::nullopt;
    }
    return choice;
}

std::string LinkChoiceText(const LinkChoice& choice) {
    switch (choice.kind) {
    case data::kLinkCom:
        return "com:" + std::to_string(choice.comPortNumber);
    case data::kLinkIsa: {
        char digits[8];
        // At least three digits, padded with zeros: 0x300 gives "300" and 0x2F gives "02F". A
        // 16-bit base needs four at most, well within the buffer.
        std::snprintf(digits, sizeof digits, "%03X", static_cast<unsigned>(choice.isaBaseAddress));
        return std::string("isa:") + digits + "h";
    }
    case data::kLinkPci:
        return "pci";
    case data::kLinkUsb:
        return "usb";
    // Any kind not named above is written as a LAN link, always with its port.
    default:
        return "lan:" + choice.ipAddress + ":" + std::to_string(choice.udpPort);
    }
}

std::optional<LinkChoice> LinkChoiceOf(const data::TData& data) {
    LinkChoice choice;
    // Only the low three bits hold the kind, so 9 is read as 1; a result above kLinkLan gives no
    // choice.
    choice.kind = static_cast<uint8_t>(data.LinkKind & 7);
    if (choice.kind > data::kLinkLan) {
        return std::nullopt;
    }
    switch (choice.kind) {
    case data::kLinkCom:
        choice.comPortNumber = data.ComPortNumber;
        break;
    case data::kLinkIsa:
        choice.isaBaseAddress = data.IsaBaseAddress;
        break;
    case data::kLinkLan:
        choice.ipAddress = data.IpAddress;
        choice.udpPort = data.UdpPort;
        break;
    default:
        break;
    }
    return choice;
}

void ApplyLinkChoice(const LinkChoice& choice, data::TData& data) {
    // Replaces the whole LinkKind, including bits above the low three. The parameters of the other
    // kinds stay in the record as they were.
    data.LinkKind = choice.kind;
    switch (choice.kind) {
    case data::kLinkCom:
        data.ComPortNumber = choice.comPortNumber;
        break;
    case data::kLinkIsa:
        data.IsaBaseAddress = choice.isaBaseAddress;
        break;
    case data::kLinkLan:
        data.IpAddress = choice.ipAddress;
        data.UdpPort = choice.udpPort;
        break;
    default:
        break;
    }
}

} // namespace config::model
