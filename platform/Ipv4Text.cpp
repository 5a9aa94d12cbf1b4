#include "platform/Ipv4Text.h"

namespace platform {

bool IsIpv4Text(std::string_view text) {
    int parts = 0;
    std::size_t pos = 0;
    for (;;) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // "0" alone is a part; "01" is not (it would read as octal elsewhere).
            if (digits == 1 && value == 0) {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            if (value > 255) {
                return false;
            }
            ++digits;
            ++pos;
        }
        if (digits == 0) {
            return false;
        }
        ++parts;
        if (pos == text.size()) {
            return parts == 4;
        }
        if (text[pos] != '.' || parts == 4) {
            return false;
        }
        ++pos;
    }
}

} // namespace platform
