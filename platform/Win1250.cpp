/*
 * Converts text between Windows-1250 and UTF-8 and upper-cases single bytes, with a Unicode code
 * point as the middle step each time. One 128-entry table serves both directions: a byte from 0x80
 * up indexes it, and the way back searches it. Outgoing bytes become code points and then UTF-8
 * sequences. Incoming sequences decode to a code point or to nothing, and nothing ends as '?' just
 * like a character without a byte.
 */
#include "platform/Win1250.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {
namespace {

// Characters of the bytes 0x80-0xFF; bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

// Upper case of the letters Windows-1250 can hold: ASCII, Latin-1 and Latin Extended-A.
char32_t UpperCase(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - 0x20;
    }
    // U+00F7 is the division sign amid the small letters; subtracting 0x20 would turn it into the
    // multiplication sign U+00D7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return c - 0x20;
    }
    const bool odd = (c & 1) != 0;
    // Capitals are even here and the small letter follows: U+010D gives U+010C.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return odd ? c - 1 : c;
    }
    // In these two runs the parity is reversed, so U+017E gives U+017D.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return odd ? c : c - 1;
    }
    return c;
}

// Three bytes are the longest form written, enough for the table's 16-bit entries: U+20AC becomes
// E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the UTF-8 sequence at text[pos], advancing pos past it. A malformed sequence (its lead
// and the continuation bytes that fit it) yields nothing and is consumed as one unit.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
    // The caller must pass pos inside the text. The lead is consumed whatever follows, so each
    // call advances and the caller's loop ends.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        if (pos >= text.size()) {
            return std::nullopt;
        }
        const auto next = static_cast<unsigned char>(text[pos]);
        // The byte that does not fit stays unread and starts the next sequence: C4 41 yields
        // nothing for C4, then 'A'.
        if (next < low || next > high) {
            return std::nullopt;
        }
        ++pos;
        c = (c << 6) | (next & 0x3F);
        // The narrowed range holds for the second byte only; later ones may be any continuation
        // byte.
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

} // namespace

char32_t Win1250ToUnicode(unsigned char byte) {
    return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

int UnicodeToWin1250(char32_t character) {
    if (character < 0x80) {
        return static_cast<int>(character);
    }
    // The position in the table gives the byte: U+010C sits at index 0x48, hence 0xC8.
    for (size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == character) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Goes through Unicode and back, so 0xE8 becomes U+010D, U+010C and then 0xC8. A capital the code
// page lacked would leave the byte as it was.
unsigned char Win1250ToUpper(unsigned char byte) {
    const int upper = UnicodeToWin1250(UpperCase(Win1250ToUnicode(byte)));
    return upper < 0 ? byte : static_cast<unsigned char>(upper);
}

std::string Win1250ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        AppendUtf8(Win1250ToUnicode(static_cast<unsigned char>(b)), out);
    }
    return out;
}

std::string Utf8ToWin1250(std::string_view utf8) {
    std::string out;
    // Enough for the whole result, since each pass reads at least one byte and writes exactly one.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = DecodeUtf8(utf8, pos);
        const int byte = c ? UnicodeToWin1250(*c) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

} // namespace platform
