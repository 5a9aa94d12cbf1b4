/*
 * Checks how round tick times are chosen for a time axis. A table of spans gives the expected step
 * and first ticks, and each result is then held against general rules: inside the span, round in
 * local time, evenly spaced, none left out, and at the finest step that keeps labels clear. Two
 * further tests take empty, reversed and overcrowded spans, and times before 1970. Times are in
 * milliseconds from the epoch.
 */
#include "trend/TimeTicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
// 2026-12-18 01:36:16.400 UTC, an odd second to start a span at.
constexpr int64_t kOdd = 1'797'557'776'400;
constexpr int64_t kDay = kOdd - (kOdd % (24 * kHour)); // that day's midnight, UTC

struct TicksCase {
    const char* name;
    int64_t spanMs;
    int64_t offsetMs;
    double widthPx;
    double labelPx;
    int64_t stepMs;
    // May hold a single entry: the minute that starts at 01:36:16.4 contains one round minute,
    // 01:37.
    std::vector<int64_t> firstTwo; // after the day's midnight, UTC
};

TEST(TimeTicks, FallOnRoundTimesAtTheFinestStepWhoseLabelsKeepClear) {
    // A step is wide enough when it covers the label and the 12 px gap. In "a minute, narrow" 300
    // px show 60 s, so 10 s is 50 px, short of the 72 needed, and 20 s is 100 px.
    const TicksCase cases[] = {
        {"a minute, wide",
         kMinute,
         0,
         700,
         60,
         10 * kSecond,
         {kHour + 36 * kMinute + 20 * kSecond, kHour + 36 * kMinute + 30 * kSecond}},
        {"a minute, narrow",
         kMinute,
         0,
         300,
         60,
         20 * kSecond,
         {kHour + 36 * kMinute + 20 * kSecond, kHour + 36 * kMinute + 40 * kSecond}},
        {"a minute, very narrow", kMinute, 0, 120, 60, kMinute, {kHour + 37 * kMinute}},
        {"ten minutes",
         10 * kMinute,
         0,
         700,
         45,
         kMinute,
         {kHour + 37 * kMinute, kHour + 38 * kMinute}},
        {"an hour", kHour, 0, 700, 45, 5 * kMinute, {kHour + 40 * kMinute, kHour + 45 * kMinute}},
        {"an hour, wide labels",
         kHour,
         0,
         700,
         90,
         10 * kMinute,
         {kHour + 40 * kMinute, kHour + 50 * kMinute}},
        {"an hour, very narrow",
         kHour,
         0,
         200,
         45,
         30 * kMinute,
         {2 * kHour, 2 * kHour + 30 * kMinute}},
        // Round in local time: at UTC+5:45 a local 07:30 is 01:45 UTC.
        {"an hour at +5:45",
         kHour,
         5 * kHour + 45 * kMinute,
         700,
         90,
         10 * kMinute,
         {kHour + 45 * kMinute, kHour + 55 * kMinute}},
    };
    constexpr double kGap = 12;
    for (const TicksCase& c : cases) {
        SCOPED_TRACE(c.name);
        const trend::TimeTicks ticks =
            trend::RoundTimeTicks(kOdd, kOdd + c.spanMs, c.offsetMs, c.widthPx, c.labelPx, kGap);
        EXPECT_EQ(ticks.stepMs, c.stepMs);
        // Asserted, because the loop below indexes atMs by the expected list and later checks call
        // front() and back().
        ASSERT_GE(ticks.atMs.size(), c.firstTwo.size());
        for (size_t i = 0; i < c.firstTwo.size(); ++i) {
            EXPECT_EQ(ticks.atMs[i] - kDay, c.firstTwo[i]) << i;
        }
        for (size_t i = 0; i < ticks.atMs.size(); ++i) {
            EXPECT_GE(ticks.atMs[i], kOdd);
            EXPECT_LE(ticks.atMs[i], kOdd + c.spanMs);
            // The offset is added before the division, so a tick is round in local time: 01:45 UTC
            // plus 5:45 is 07:30, a multiple of ten minutes.
            EXPECT_EQ((ticks.atMs[i] + c.offsetMs) % ticks.stepMs, 0);
            if (i > 0) {
                EXPECT_EQ(ticks.atMs[i] - ticks.atMs[i - 1], ticks.stepMs);
            }
        }
        // Every tick of the span is there: none before the first, none after the last.
        EXPECT_LT(ticks.atMs.front() - ticks.stepMs, kOdd);
        EXPECT_GT(ticks.atMs.back() + ticks.stepMs, kOdd + c.spanMs);
        // Labels clear of each other, and no finer step would have kept them so.
        const double pxPerMs = c.widthPx / static_cast<double>(c.spanMs);
        EXPECT_GE(static_cast<double>(ticks.stepMs) * pxPerMs, c.labelPx + kGap);
        for (const int64_t step : trend::TimeTickSteps()) {
            if (step < ticks.stepMs) {
                EXPECT_LT(static_cast<double>(step) * pxPerMs, c.labelPx + kGap) << step;
            }
        }
    }
}

TEST(TimeTicks, AnEmptySpanHasNoTicksAndACrowdedOneTheCoarsestStep) {
    EXPECT_TRUE(trend::RoundTimeTicks(kOdd, kOdd, 0, 700, 60, 12).atMs.empty());
    EXPECT_TRUE(trend::RoundTimeTicks(kOdd, kOdd - kMinute, 0, 700, 60, 12).atMs.empty());
    // Labels of 60 px with their gap need 72 px and the hour has 20, so only a step of 3.6 hours
    // or more would clear them. The coarsest step is taken all the same.
    const trend::TimeTicks crowded = trend::RoundTimeTicks(kOdd, kOdd + kHour, 0, 20, 60, 12);
    EXPECT_EQ(crowded.stepMs, trend::TimeTickSteps().back());
    EXPECT_EQ(crowded.atMs, std::vector<int64_t>({kDay + 2 * kHour}));
}

// Times before 1970 or a negative offset round alike.
TEST(TimeTicks, RoundAlikeOnEitherSideOfTheEpoch) {
    // Integer division truncates toward zero, so for -95 s truncating to tens already gives the
    // first tick, -90 s. Adding a step after that, as a positive time needs, would lose it.
    const trend::TimeTicks ticks =
        trend::RoundTimeTicks(-95 * kSecond, -35 * kSecond, -kHour, 700, 60, 12);
    EXPECT_EQ(ticks.stepMs, 10 * kSecond);
    EXPECT_EQ(ticks.atMs, std::vector<int64_t>({-90 * kSecond, -80 * kSecond, -70 * kSecond,
                                                -60 * kSecond, -50 * kSecond, -40 * kSecond}));
}

} // namespace
