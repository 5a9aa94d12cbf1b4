/*
 * Checks the conversions between Windows-1250 bytes, Unicode characters and UTF-8 text, and the
 * upper-casing of single bytes. The byte table is compared with hand-picked pairs first and then
 * with the C library's iconv as an independent source. Bytes the code page leaves undefined map to
 * the character of the same number, which is what lets all 256 bytes survive a trip through UTF-8.
 * In the other direction, characters without a byte and malformed UTF-8 become question marks.
 */
#include "platform/Win1250.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

using platform::UnicodeToWin1250;
using platform::Utf8ToWin1250;
using platform::Win1250ToUnicode;
using platform::Win1250ToUpper;
using platform::Win1250ToUtf8;

struct BytePair {
    unsigned char byte;
    char32_t character;
};

TEST(Win1250, MapsBytesBothWays) {
    const BytePair pairs[] = {
        {0x41, U'A'},   {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x20AC}, // €
        {0x8A, 0x0160}, {0x9A, 0x0161}, {0xC8, 0x010C}, {0xE8, 0x010D}, // Š š Č č
        {0xD8, 0x0158}, {0xF8, 0x0159}, {0xD9, 0x016E}, {0xF9, 0x016F}, // Ř ř Ů ů
        {0xCD, 0x00CD}, {0xED, 0x00ED}, {0xA0, 0x00A0}, {0xFF, 0x02D9}, // Í í nbsp ˙
        {0x81, 0x0081}, {0x83, 0x0083}, {0x88, 0x0088}, {0x90, 0x0090}, // undefined
        {0x98, 0x0098},
    };
    for (const BytePair& p : pairs) {
        // Cast to int so that a failure shows the byte's number; an unsigned char would be printed
        // as a character.
        SCOPED_TRACE(static_cast<int>(p.byte));
        EXPECT_EQ(Win1250ToUnicode(p.byte), p.character);
        EXPECT_EQ(UnicodeToWin1250(p.character), p.byte);
    }
}

TEST(Win1250, AgreesWithTheSystemCodecOnEveryDefinedByte) {
    iconv_t codec = iconv_open("UTF-32LE", "CP1250");
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    if (codec == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "the C library has no CP1250 converter";
    }
    int compared = 0;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        // iconv advances these pointers and reduces the counts, so they are set up anew for each
        // byte.
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        if (iconv(codec, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // Called with null pointers, iconv returns to its initial state, so a refused byte
            // cannot affect the next one.
            iconv(codec, nullptr, nullptr, nullptr, nullptr);
            continue; // a byte the code page leaves undefined
        }
        // Puts the little-endian bytes together: byte 0x80 gives AC 20 00 00, which becomes
        // 0x20AC, the euro sign.
        const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
        EXPECT_EQ(Win1250ToUnicode(static_cast<unsigned char>(b)), expected) << "byte " << b;
        ++compared;
    }
    iconv_close(codec);
    // 256 less the five undefined bytes 0x81, 0x83, 0x88, 0x90 and 0x98. The count also keeps the
    // test from passing when iconv refuses everything.
    EXPECT_EQ(compared, 251);
}

TEST(Win1250, EveryByteSurvivesARoundTripThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string utf8 = Win1250ToUtf8(all);
    EXPECT_EQ(Utf8ToWin1250(utf8), all);
    EXPECT_EQ(Win1250ToUtf8("P\xF8ipojen\xED"), "Připojení");
}

TEST(Win1250, WritesQuestionMarksForWhatItCannotHold) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Číslo portu", "\xC8\xEDslo portu"},
        {"", ""},
        {"ä€ñ", "\xE4\x80?"}, // ñ is not in the code page
        {"a😀b", "a?b"},       // nor is anything outside the BMP
        {"a\xC4", "a?"},      // a sequence cut short at the end
        {"\xE2\x82z", "?z"},  // a sequence cut short by a plain byte: one '?'
        {"\xC0\xAF|\x80|\xFF", "?"
                               "?|?|?"}, // overlong form, stray continuation, invalid byte
        {"\xED\xA0\x80", "???"},         // a surrogate: lead alone, then two stray bytes
        {"\xF4\x90\x80\x80", "????"},    // above U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToWin1250(c.utf8), c.bytes);
    }
    // Kept out of the table because a plain C string would end at the zero byte; the conversion
    // must go by the string's length.
    EXPECT_EQ(Utf8ToWin1250(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Win1250, UpperCaseCoversCzechLetters) {
    const std::string lower = Utf8ToWin1250("abzáčďéěíňóřšťúůýžľĺŕąęłńśźż÷ßµ9[");
    const std::string upper = Utf8ToWin1250("ABZÁČĎÉĚÍŇÓŘŠŤÚŮÝŽĽĹŔĄĘŁŃŚŹŻ÷ßµ9[");
    // Each letter is one byte after conversion, so equal lengths let position i pair a small
    // letter with its capital. The signs at the end, such as ÷, ß and µ, are the same in both
    // strings and must map to themselves.
    ASSERT_EQ(lower.size(), upper.size());
    for (size_t i = 0; i < lower.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Win1250ToUpper(static_cast<unsigned char>(lower[i])),
                  static_cast<unsigned char>(upper[i]));
        EXPECT_EQ(Win1250ToUpper(static_cast<unsigned char>(upper[i])),
                  static_cast<unsigned char>(upper[i]));
    }
}

} // namespace
