// The text of a computed value and of a sample's values.

#include "trend/Sample.h"
#include "tests/trend/SampleMaker.h"

#include <gtest/gtest.h>

namespace trend {
namespace {

// The last place is rounded: -0.0004 becomes zero and loses its minus, and 40 places are cut to
// 18.
TEST(FixedText, PlacesSeparatorAndNoNegativeZero) {
    struct Case {
        double value;
        int places;
        const char* separator;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678, 2, ",", "1234,57"},
        {-0.5, 3, ".", "-0.500"},
        {-0.0004, 3, ",", "0,000"},
        {42.0, 0, ",", "42"},
        {0.25, 40, ".", "0.250000000000000000"}, // 18 places at most
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedText(c.value, c.places, c.separator), c.text) << c.value;
    }
}

TEST(Sample, TextsAreTheFrequencyWindowsAndEmptyWhenMissing) {
    Sample s = Failed(0);
    // Mantissa 0x003039 = 12345, low byte first; the 0x80 in the third byte is the sign and the
    // last byte the places, giving -123.45.
    s.Set(Quantity::Frequency, DecimalBytes{0x39, 0x30, 0x80, 0x02});
    EXPECT_EQ(s.Text(Quantity::Frequency, ","), "-123,45");
    EXPECT_DOUBLE_EQ(s.Value(Quantity::Frequency), -123.45);
    // Period was not set.
    EXPECT_EQ(s.Text(Quantity::Period, ","), "");
}

} // namespace
} // namespace trend
