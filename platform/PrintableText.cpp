/*
 * Escapes text for display in one pass: Printable copies ASCII itself and asks PrintableSequence
 * how many bytes of a longer character may be copied whole.
 */
#include "platform/PrintableText.h"

#include <cstdint>

namespace platform {

namespace {

// Length of a well-formed UTF-8 sequence at text[at] for a character from U+00A0 on (past the
// C1 controls); 0 for anything else.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: 0xC5 0x99 gives 5, then 5 * 64 + 0x19 = U+0159.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Smallest code that needs each length, indexed by length. It rejects overlong forms such as
    // 0xE0 0x80 0xAF, which spells U+002F in three bytes.
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < shortest[length] || code < 0xA0 || surrogate || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

} // namespace

std::string Printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        // Tested before the printable range, which contains the backslash; doubling it tells a
        // literal "\x1b" in the text from an escaped byte.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = PrintableSequence(text, i); length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only this one byte is escaped, and the next turn starts at the byte after it, so a
            // valid character following a broken one is still kept.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
            ++i;
        }
    }
    return out;
}

} // namespace platform
