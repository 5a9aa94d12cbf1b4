/*
 * Drives the three range-checked text-to-integer conversions from tables of inputs. Each row's
 * optional holds the number expected, or nothing when the text must be refused, and that one
 * optional feeds both checks: the returned flag and the content of the output variable. The
 * variable is loaded with a marker before each call, so a refused text can be seen to leave it
 * alone.
 */
#include "config/model/TextToIntInRange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Differs from every number the byte table accepts, so a missing write on success shows up as well
// as a stray write on refusal.
constexpr uint8_t kByteUntouched = 0xA5;

struct ByteCase {
    const char* text;
    std::optional<uint8_t> value; // nothing: refused
};

// The address box: bounds 0 and 255.
TEST(TextToByteInRange, TakesTheToolsIntegerSyntaxWithinBounds) {
    const ByteCase cases[] = {
        {"0", 0},     {"255", 255},      {"+7", 7},          {"$FF", 255},  {"0x1F", 31},
        {"x1f", 31},  {"X1F", 31},       {"0X1f", 31},       {"   17", 17}, {"-0", 0},
        {"256", {}},  {"-1", {}},        {"", {}},           {"17 ", {}},   {"12a", {}},
        {"-$10", {}}, {"+$10", {}},      {"$", {}},          {"0x", {}},    {"+", {}},
        {"\t17", {}}, {"$FFFFFFFF", {}}, {"4294967296", {}}, {"1e2", {}},   {"2147483648", {}},
        {"$100", {}},
    };
    for (const ByteCase& c : cases) {
        uint8_t value = kByteUntouched;
        const bool ok = config::model::TextToByteInRange(c.text, 0, 255, value);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        // For "256" this expects the marker 0xA5, not the low byte 0: the bounds are checked
        // before anything is stored.
        EXPECT_EQ(value, c.value.value_or(kByteUntouched)) << '"' << c.text << '"';
    }
}

TEST(TextToWordInRange, ChecksTheBoundsAsSignedNumbersAndLeavesTheVariableOnFailure) {
    const struct {
        const char* text;
        int32_t low, high;
        std::optional<uint16_t> value;
    } cases[] = {
        {"1", 1, 1000, 1},
        {"1000", 1, 1000, 1000},
        {"0", 1, 1000, {}},
        {"1001", 1, 1000, {}},
        {"-5", 1, 1000, {}},
        {"abc", 1, 1000, {}},
        {"", 1, 1000, {}},
        {"$3E8", 1, 1000, 1000},
        {"-1", -5, 5, 0xFFFF},
        {"70000", 0, 70000, 70000 & 0xFFFF},
        // "$FFFFFFFF" is -1, not above the upper bound.
        {"$FFFFFFFF", -1, 1000, 0xFFFF},
    };
    for (const auto& c : cases) {
        uint16_t value = 0x1234;
        // The bounds apply to the signed number and only then are the low 16 bits stored: -1
        // passes -5..5 and becomes 0xFFFF, 70000 passes 0..70000 and becomes 70000 - 65536 = 4464.
        const bool ok = config::model::TextToWordInRange(c.text, c.low, c.high, value);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value.value_or(0x1234)) << '"' << c.text << '"';
    }
}

TEST(TextToDWordInRange, KeepsAll32BitsOfTheValue) {
    const struct {
        const char* text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"0", 0u},  {"8388607", 8388607u}, {"$7FFFFF", 8388607u}, {"8388608", {}},
        {"-1", {}}, {"16777215", {}},      {" 12", 12u},          {"12 ", {}},
    };
    for (const auto& c : cases) {
        uint32_t value = 0xDEADBEEF;
        // The upper bound is inclusive: 8388607 ("$7FFFFF") is taken, 8388608 is refused.
        const bool ok = config::model::TextToDWordInRange(c.text, 0, 8388607, value);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value.value_or(0xDEADBEEF)) << '"' << c.text << '"';
    }
    uint32_t negative = 0;
    // A negative number within the bounds is stored as its two's complement, here 2^32 - 2.
    ASSERT_TRUE(config::model::TextToDWordInRange("-2", -5, 5, negative));
    EXPECT_EQ(negative, 0xFFFFFFFEu);
}

} // namespace
