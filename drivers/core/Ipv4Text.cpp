#include "drivers/core/Ipv4Text.h"

#include "platform/Ipv4Text.h"

#include <string_view>

namespace drivers {

namespace {

constexpr std::size_t kLongestText = 15; // "255.255.255.255"

} // namespace

std::optional<uint32_t> ParseIpv4(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    // Never past the longest address and its zero: the cells need not hold one.
    std::size_t length = 0;
    while (length <= kLongestText && text[length] != '\0') {
        ++length;
    }
    if (length > kLongestText) {
        return std::nullopt;
    }
    return platform::ParseIpv4Text(std::string_view(text, length));
}

} // namespace drivers
