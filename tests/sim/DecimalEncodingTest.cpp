#include "sim/DecimalEncoding.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DecimalEncoding, BytesOfValues) {
    const struct {
        double value;
        int maxPlaces;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {123.45, 2, {0x39, 0x30, 0x00, 0x02}},
        {-123.45, 2, {0x39, 0x30, 0x80, 0x02}},
        {1000.0, 3, {0x40, 0x42, 0x0F, 0x03}},
        {0.5, 3, {0xF4, 0x01, 0x00, 0x03}},
        {1000.0, 0, {0xE8, 0x03, 0x00, 0x00}},
        {-8388607.0, 0, {0xFF, 0xFF, 0xFF, 0x00}},
        // Places are given up until the mantissa fits: 99999.9 with at most 3 places.
        {99999.9, 3, {0x3F, 0x42, 0x0F, 0x01}},
        // Too large even without places: saturated, sign kept.
        {1e9, 2, {0xFF, 0xFF, 0x7F, 0x00}},
        {-1e9, 2, {0xFF, 0xFF, 0xFF, 0x00}},
        // A zero never carries the sign.
        {-0.0001, 2, {0x00, 0x00, 0x00, 0x02}},
        {std::numeric_limits<double>::quiet_NaN(), 1, {0x00, 0x00, 0x00, 0x01}},
        // Period of 50 kHz: 0.00002 s at nine places.
        {0.00002, 9, {0x20, 0x4E, 0x00, 0x09}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::EncodeModuleDecimal(c.value, c.maxPlaces), c.bytes)
            << c.value << " at most " << c.maxPlaces << " places";
    }
}

TEST(DecimalEncoding, FitsUpToTheLargestMantissa) {
    EXPECT_TRUE(sim::FitsModuleDecimal(8388607.0));
    EXPECT_TRUE(sim::FitsModuleDecimal(-8388607.4));
    EXPECT_FALSE(sim::FitsModuleDecimal(8388607.5));
    EXPECT_FALSE(sim::FitsModuleDecimal(-1e9));
    EXPECT_FALSE(sim::FitsModuleDecimal(std::numeric_limits<double>::infinity()));
}

} // namespace
