#include "platform/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, EscapesEveryByteThatCouldActOnATerminal) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"63 9 # plain", "63 9 # plain"},
        {"Připojení ☺ 𝄞", "Připojení ☺ 𝄞"},                        // well-formed UTF-8 stays
        {"\x1b]2;pwned\x07\x1b[2J", "\\x1b]2;pwned\\x07\\x1b[2J"}, // OSC title, clear screen
        {"a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"}, // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9b31m"},                        // C1 CSI as a raw byte
        {"\xc3(", "\\xc3("},                 // a broken sequence
        {"\xc0\xaf", "\\xc0\\xaf"},          // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},          // cut short at the end
        {"C:\\x1b", "C:\\\\x1b"},            // a backslash cannot fake an escape
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Printable(c.text), c.shown) << c.shown;
    }
}

} // namespace
