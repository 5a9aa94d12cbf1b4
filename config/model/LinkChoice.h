#pragma once
// A link written as one text, as the command-line programs take it:
//   com:N | isa:BASE | pci | usb | lan:IPV4[:PORT]
// and its place in the program data record.

#include "data/ProgramData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config::model {

inline constexpr uint32_t kDefaultUdpPort = 5000;

// A link kind with the parameters the record holds for it. Only the fields of `kind` mean
// anything; the others keep their defaults.
struct LinkChoice {
    uint8_t kind = data::kLinkCom;
    uint8_t comPortNumber = 1;          // com: 1-255
    uint16_t isaBaseAddress = 0;        // isa: 0x000-0xFFFF
    std::string ipAddress;              // lan: dotted-decimal IPv4
    uint32_t udpPort = kDefaultUdpPort; // lan: 1-65535

    friend bool operator==(const LinkChoice& a, const LinkChoice& b);
    friend bool operator!=(const LinkChoice& a, const LinkChoice& b) { return !(a == b); }
};

// Parses a link text. The kind's name is matched without regard to case. com:N takes a decimal
// number 1-255. isa:BASE is hexadecimal as the connection dialog shows it: "300", "300h", "0x300"
// or "$300", at most 4 digits. pci and usb take nothing. lan:IPV4[:PORT] takes four decimal parts
// 0-255 without leading zeros and a decimal port 1-65535 (default 5000). On failure gives nothing
// and, when `error` is given, a one-line Czech reason that quotes the text.
std::optional<LinkChoice> ParseLinkChoice(std::string_view text, std::string* error = nullptr);

// The canonical text of a link: "com:3", "isa:300h", "pci", "usb", "lan:127.0.0.1:5000".
// ParseLinkChoice of it gives the link back.
std::string LinkChoiceText(const LinkChoice& choice);

// The link the record holds: its LinkKind (low 3 bits, as the connection dialog takes it) and
// that kind's parameters (the other fields keep their defaults). Nothing for a kind above 4.
std::optional<LinkChoice> LinkChoiceOf(const data::TData& data);

// Puts the link into the record: LinkKind and the kind's parameters; everything else, the other
// kinds' parameters included, is left as it was.
void ApplyLinkChoice(const LinkChoice& choice, data::TData& data);

// What the command-line programs show for the link syntax, e.g. in their help.
inline constexpr const char* kLinkChoiceSyntax = "com:N | isa:BASE | pci | usb | lan:IPV4[:PORT]";

} // namespace config::model
