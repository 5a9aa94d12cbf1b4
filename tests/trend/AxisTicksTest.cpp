#include "trend/AxisTicks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using trend::AxisTicks;
using trend::RoundTicks;

// A step is 1, 2 or 5 times a power of ten, and the ends lie on steps.
void ExpectRound(const AxisTicks& t) {
    const double power = std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
    const double multiple = t.step / power;
    EXPECT_TRUE(std::fabs(multiple - 1) < 1e-9 || std::fabs(multiple - 2) < 1e-9 ||
                std::fabs(multiple - 5) < 1e-9)
        << t.step;
    for (const double end : {t.low, t.high}) {
        const double steps = end / t.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << end;
    }
    EXPECT_NEAR((t.high - t.low) / t.step + 1, t.count, 1e-6);
}

TEST(AxisTicks, RoundStepsCoverEveryValueWithinTheTickLimit) {
    struct Case {
        double low, high;
        int maxTicks;
        double step;
        int decimals;
    };
    const Case cases[] = {
        {55514.2, 61706.9, 8, 1000, 0}, // the unround labels of an even sixth of the range
        {0.0, 1.0, 6, 0.2, 1},           {-3.2, 7.9, 8, 2, 0},
        {1234.5, 1234.5, 8, 5, 0}, // a flat line: room of one per cent around it
        {0.0, 0.0, 8, 0.5, 1},           {0.013, 0.0171, 6, 0.001, 3},
        {0.0, 8388607.0, 8, 2000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
        const AxisTicks t = RoundTicks(c.low, c.high, c.maxTicks);
        ExpectRound(t);
        EXPECT_DOUBLE_EQ(t.step, c.step);
        EXPECT_EQ(t.decimals, c.decimals);
        // On a tick counts as covered, whatever the last bit of the product says.
        EXPECT_LE(t.low, std::min(c.low, c.high) + t.step * 1e-9);
        EXPECT_GE(t.high, std::max(c.low, c.high) - t.step * 1e-9);
        EXPECT_LE(t.count, c.maxTicks);
        EXPECT_GE(t.count, 2);
    }
}

} // namespace
