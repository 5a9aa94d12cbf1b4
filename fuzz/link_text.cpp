// Fuzzes the link as the command-line programs and the bridge's configuration take it
// ("com:3", "lan:127.0.0.1:5000"). Input: the text. Any text gives a link or a one-line reason
// quoting it; an accepted link prints as a text that reads back to the same link, holds only its
// kind's parameters, in their ranges (and survives the program data record), and does not
// depend on the case of the kind's name. Host
// names are not this parser's business: NoNetwork.cpp traps any lookup or traffic.

#include "config/model/LinkChoice.h"
#include "fuzz/FuzzCheck.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using config::model::LinkChoice;
using fuzz::Require;

namespace {

// The kind's name upper-cased, the rest as it is.
std::string KindUpperCased(std::string text) {
    for (char& c : text) {
        if (c == ':') {
            break;
        }
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Four decimal parts without leading zeros, as the C library prints an address it reads.
bool CanonicalIpv4(const std::string& text) {
    in_addr address{};
    char printed[INET_ADDRSTRLEN] = {};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 &&
           inet_ntop(AF_INET, &address, printed, sizeof printed) != nullptr && text == printed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<LinkChoice> choice = config::model::ParseLinkChoice(text, &error);
    const std::optional<LinkChoice> upper =
        config::model::ParseLinkChoice(KindUpperCased(text), nullptr);
    Require(choice.has_value() == upper.has_value() && (!choice || *choice == *upper));
    if (!choice) {
        Require(!error.empty() && error.find("\"" + text + "\"") != std::string::npos);
        Require(text.find('\n') != std::string::npos || error.find('\n') == std::string::npos);
        return 0;
    }

    // Put into the program data record and taken out again, a link keeps only its kind's
    // parameters: all it holds must be those.
    data::TData record;
    config::model::ApplyLinkChoice(*choice, record);
    Require(config::model::LinkChoiceOf(record) == choice);
    if (choice->kind == data::kLinkCom) {
        Require(choice->comPortNumber >= 1);
    }
    if (choice->kind == data::kLinkLan) {
        Require(CanonicalIpv4(choice->ipAddress) && choice->udpPort >= 1 &&
                choice->udpPort <= 65535);
    }
    const std::string printed = config::model::LinkChoiceText(*choice);
    const std::optional<LinkChoice> again = config::model::ParseLinkChoice(printed);
    Require(again && *again == *choice && config::model::LinkChoiceText(*again) == printed);
    return 0;
}
