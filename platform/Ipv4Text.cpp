/*
 * Reads an IPv4 address in one pass, one part per turn of the outer loop, and stops at the first
 * character that does not fit.
 */
#include "platform/Ipv4Text.h"

namespace platform {

std::optional<uint32_t> ParseIpv4Text(std::string_view text) {
    uint32_t address = 0;
    int parts = 0;
    std::size_t pos = 0;
    for (;;) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // "0" alone is a part; "01" is not (it would read as octal elsewhere).
            if (digits == 1 && value == 0) {
                return std::nullopt;
            }
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            if (value > 255) {
                return std::nullopt;
            }
            ++digits;
            ++pos;
        }
        // Catches an empty text, two dots in a row and a dot at the end.
        if (digits == 0) {
            return std::nullopt;
        }
        address = (address << 8) | value;
        ++parts;
        if (pos == text.size()) {
            return parts == 4 ? std::optional<uint32_t>(address) : std::nullopt;
        }
        if (text[pos] != '.' || parts == 4) {
            return std::nullopt;
        }
        ++pos;
    }
}

} // namespace platform
