/*
 * Checks that the IPv4 parser takes strict dotted decimal only and stays within a bounded read of
 * its input.
 */
#include "drivers/core/Ipv4Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace drivers;

namespace {

TEST(Ipv4Text, AcceptsDottedDecimalOnly) {
    struct Case {
        const char* text;
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"127.20.30.40", 0x7F141E28u},
        {"", std::nullopt},
        {"127.0.0", std::nullopt},
        {"127.0.0.1.5", std::nullopt},
        {"127.0.0.256", std::nullopt},
        {"127.0.0.1000", std::nullopt},
        {"127..0.1", std::nullopt},
        {" 127.0.0.1", std::nullopt},
        {"127.0.0.1 ", std::nullopt},
        {"127.0.0.01", std::nullopt}, // octal to some parsers
        {"localhost", std::nullopt},
        {"127.0.0.-1", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseIpv4(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseIpv4(nullptr), std::nullopt);
}

TEST(Ipv4Text, ReadsNoMoreThanSixteenBytes) {
    // A text without its zero in reach: the byte after the 16th must never be looked at.
    std::array<char, 16> unterminated;
    // The longest valid text has 15 characters, so its zero sits in the 16th byte; a '5' there
    // makes the text too long.
    std::memcpy(unterminated.data(), "255.255.255.255", 15);
    unterminated[15] = '5';
    EXPECT_EQ(ParseIpv4(unterminated.data()), std::nullopt);
}

} // namespace
