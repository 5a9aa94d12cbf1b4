#include "drivers/core/Ipv4Text.h"

namespace drivers {

namespace {

constexpr int kLongestText = 15; // "255.255.255.255"

} // namespace

std::optional<uint32_t> ParseIpv4(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    uint32_t address = 0;
    int position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text[position] != '.') {
                return std::nullopt;
            }
            ++position;
        }
        const int first = position;
        uint32_t value = 0;
        while (position <= kLongestText && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + static_cast<uint32_t>(text[position] - '0');
            ++position;
            if (position - first > 3) {
                return std::nullopt;
            }
        }
        const int digits = position - first;
        if (digits == 0 || value > 255 || (digits > 1 && text[first] == '0')) {
            return std::nullopt;
        }
        address = (address << 8) | value;
    }
    if (position > kLongestText || text[position] != '\0') {
        return std::nullopt;
    }
    return address;
}

} // namespace drivers
