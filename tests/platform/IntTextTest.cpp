/*
 * Runs one table of texts through two integer parsers that agree on most rows. ParseInt alone
 * accepts leading spaces and a bare x before hex digits. Text that is refused gives an empty
 * optional, never the part that could be read.
 */
#include "platform/IntText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::ParseIniInt;
using platform::ParseInt;

constexpr std::nullopt_t kNone = std::nullopt;

struct Case {
    const char* text;
    std::optional<int32_t> edit;     // ParseInt, the edit boxes' syntax
    std::optional<int32_t> settings; // ParseIniInt, the settings file's form
};

TEST(IntText, ParsesBothSyntaxes) {
    const Case cases[] = {
        {"0", 0, 0},
        {"42", 42, 42},
        {"+42", 42, 42},
        {"-42", -42, -42},
        {"007", 7, 7},
        {"2147483647", INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483648", kNone, kNone},
        {"-2147483649", kNone, kNone},
        {"99999999999999999999", kNone, kNone},
        {"$310", 0x310, 0x310},
        {"0x310", 0x310, 0x310},
        {"0X1f", 0x1F, 0x1F},
        {"x310", 0x310, kNone},
        {"X310", 0x310, kNone},
        {"$FFFFFFFF", -1, -1},
        {"$80000000", INT32_MIN, INT32_MIN},
        {"$7fffffff", INT32_MAX, INT32_MAX},
        {"$100000000", kNone, kNone}, // nine digits
        {"$", kNone, kNone},
        {"0x", kNone, kNone},
        {"-$10", kNone, kNone},
        {"+0x10", kNone, kNone},
        {"$1G", kNone, kNone},
        {"  12", 12, kNone},
        {"  $C", 12, kNone},
        {"\t12", kNone, kNone},
        {"12 ", kNone, kNone},
        {"1 2", kNone, kNone},
        {"12a", kNone, kNone},
        {"1.5", kNone, kNone},
        {"", kNone, kNone},
        {"   ", kNone, kNone},
        {"+", kNone, kNone},
        {"-", kNone, kNone},
        {"--1", kNone, kNone},
    };
    // Hex digits give the bits of a 32-bit number, so $FFFFFFFF is -1 and $80000000 is INT32_MIN,
    // while 2147483648 in decimal is out of range. A sign before a hex prefix is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text), c.edit);
        EXPECT_EQ(ParseIniInt(c.text), c.settings);
    }
}

TEST(IntText, StopsAtNoByteOfTheView) {
    // A view into a longer text: the digits after its end must not be read.
    const std::string_view text = std::string_view("123456").substr(0, 3);
    // No NUL follows the 3, so a parser that relied on a terminator would return 123456.
    EXPECT_EQ(ParseInt(text), 123);
    // The literal is split because "\03" would be read as one octal escape. The view holds four
    // characters, 1, 2, NUL and 3, and the NUL must not pass for the end.
    EXPECT_EQ(ParseInt(std::string_view("12\0"
                                        "3",
                                        4)),
              kNone);
}

} // namespace
