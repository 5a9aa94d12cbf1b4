#include "data/ModuleDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct DecimalCase {
    uint8_t b[4];
    double value;
    const char* text; // with a point as separator
};

// The value is compared bit for bit: the module's values are shown and compared elsewhere as
// produced by dividing by 10 one place at a time.
const DecimalCase kCases[] = {
    {{0x39, 0x30, 0x00, 0x02}, 123.45, "123.45"},
    {{0x39, 0x30, 0x80, 0x02}, -123.45, "-123.45"},
    {{0x40, 0x42, 0x0F, 0x83}, 1000.0, "1000.000"}, // bit 7 of byte 3 is ignored
    {{0xF4, 0x01, 0x00, 0x03}, 0.5, "0.500"},
    {{0xE8, 0x03, 0x00, 0x00}, 1000.0, "1000"},
    {{0x05, 0x00, 0x00, 0x03}, 0x1.47ae147ae147bp-8, "0.005"},
    {{0xFF, 0xFF, 0xFF, 0x00}, -8388607.0, "-8388607"},
    {{0x00, 0x00, 0x80, 0x02}, -0.0, "0.00"},
    {{0x00, 0x00, 0x00, 0x00}, 0.0, "0"},
    // 1e-06 would be the nearest double; six divisions by 10 land one bit above it.
    {{0x01, 0x00, 0x00, 0x06}, 0x1.0c6f7a0b5ed8ep-20, "0.000001"},
    {{0x87, 0xD6, 0x12, 0x0A}, 0x1.02e84fa5a8c84p-13, "0.0001234567"},
    {{0xFF, 0xFF, 0x7F, 0x12}, 0x1.2725daced8807p-37, "0.000000000008388607"},
    // Beyond 18 places the digits are dropped, not rounded (...8388607 would round up).
    {{0xFF, 0xFF, 0xFF, 0x13}, -0x1.d83c914af400bp-41, "-0.000000000000838860"},
    {{0xFF, 0xFF, 0x7F, 0x7F}, 0x1.154455f0f53b8p-399, "0.000000000000000000"},
    // A negative value cut away entirely at 18 places shows as zero, without a sign.
    {{0x05, 0x00, 0x80, 0x14}, -0x1.d83c94fb6d2adp-65, "0.000000000000000000"},
};

uint64_t Bits(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

std::string WithComma(std::string text) {
    for (char& c : text) {
        if (c == '.') {
            c = ',';
        }
    }
    return text;
}

TEST(ModuleDecimal, DecodesAndWritesEachCase) {
    for (const DecimalCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const double value = data::DecodeModuleDecimal(c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(Bits(value), Bits(c.value)) << value;
        EXPECT_EQ(data::ModuleDecimalText(c.b[0], c.b[1], c.b[2], c.b[3], "."), c.text);
        EXPECT_EQ(data::ModuleDecimalText(c.b[0], c.b[1], c.b[2], c.b[3], ","), WithComma(c.text));
    }
}

TEST(ModuleDecimal, NegativeZeroKeepsItsSignInTheValueOnly) {
    EXPECT_TRUE(std::signbit(data::DecodeModuleDecimal(0, 0, 0x80, 0)));
    EXPECT_EQ(data::ModuleDecimalText(0, 0, 0x80, 0, "."), "0");
}

TEST(ModuleDecimal, SeparatorMayBeSeveralBytes) {
    // U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8.
    EXPECT_EQ(data::ModuleDecimalText(0x39, 0x30, 0x80, 0x02, "\xD9\xAB"), "-123\xD9\xAB"
                                                                           "45");
}

} // namespace
