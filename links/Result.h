#pragma once
// What a call on a link came to, the same for every program: the driver's or the binding's code
// whole (0 success) and its message text.

#include <cstdint>
#include <string>

namespace links {

struct Result {
    uint32_t code = 0;
    // The message text of the code as the tool shows it (UTF-8), taken right after the call
    // while the link that gave it is still open; empty where nobody asked for it.
    std::string text;

    bool Ok() const { return code == 0; }
};

// The one narrowing of a code to the 0-255 that the tool's windows turn into texts: its low 8
// bits, and 255 for a failure whose low 8 bits are 0 (256, 512, ...), which must not read as
// success.
inline uint8_t WindowCode(uint32_t code) {
    const auto low = static_cast<uint8_t>(code & 0xFF);
    return (code != 0 && low == 0) ? uint8_t{255} : low;
}

} // namespace links
