// The sample store's bound and the search for the start of a span.

#include "trend/SampleStore.h"
#include "tests/trend/SampleMaker.h"
#include "trend/TrendLimits.h"

#include <gtest/gtest.h>

namespace trend {
namespace {

TEST(SampleStore, HoldsAnHourAtTheFastestIntervalAndDropsTheOldest) {
    EXPECT_EQ(kSampleCapacity, 36'000u);

    SampleStore store(3);
    for (int i = 1; i <= 5; ++i) {
        store.Add(Good(i * 100, i));
    }
    ASSERT_EQ(store.Size(), 3u);
    EXPECT_EQ(store.Capacity(), 3u);
    EXPECT_EQ(store[0].timeMs, 300);
    EXPECT_EQ(store.Newest().timeMs, 500);

    store.Clear();
    EXPECT_TRUE(store.Empty());
    store.Add(Good(700, 7));
    EXPECT_EQ(store[0].timeMs, 700);
}

TEST(SampleStore, FindsTheFirstSampleOfASpanAcrossTheWrap) {
    SampleStore store(4);
    for (int i = 1; i <= 6; ++i) { // holds 300 400 500 600, the ring wrapped
        store.Add(Good(i * 100, i));
    }
    const std::pair<int64_t, std::size_t> cases[] = {{0, 0},   {300, 0}, {301, 1},
                                                     {450, 2}, {600, 3}, {601, 4}};
    for (const auto& [time, index] : cases) {
        EXPECT_EQ(store.FirstAtOrAfter(time), index) << time;
    }
}

} // namespace
} // namespace trend
