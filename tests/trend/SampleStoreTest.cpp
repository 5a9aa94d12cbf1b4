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

// What the plot and the statistics read from the store's own arrays is what the samples hold,
// across the ring's wrap, for a poll that failed part-way and one that failed at once, and
// again after Clear.
TEST(SampleStore, ReadsEverySampleAsItWasAddedFromItsOwnArrays) {
    SampleStore store(5);
    const auto expectSame = [&store] {
        for (std::size_t i = 0; i < store.Size(); ++i) {
            const Sample& sample = store[i];
            EXPECT_EQ(store.SteadyMs(i), sample.steadyMs) << i;
            for (const Quantity q : kQuantities) {
                ASSERT_EQ(store.Has(i, q), sample.Has(q)) << i;
                if (sample.Has(q)) {
                    EXPECT_EQ(store.Value(i, q), sample.Value(q)) << i;
                    EXPECT_EQ(store.Places(i, q), sample.Places(q)) << i;
                }
            }
        }
    };
    for (int i = 1; i <= 8; ++i) {
        Sample sample = i % 3 == 0 ? Failed(i * 100) : Good(i * 100, 1000.25 * i);
        if (i == 4) { // the frequency read, then the link failed
            sample = Failed(i * 100);
            sample.Set(Quantity::Frequency, Decimal(-12.5, 1));
        }
        sample.steadyMs = i * 7;
        store.Add(sample);
        expectSame();
    }
    EXPECT_EQ(store.SteadyMs(0), 4 * 7);
    EXPECT_TRUE(store.Has(0, Quantity::Frequency));
    EXPECT_FALSE(store.Has(0, Quantity::Converted));
    EXPECT_FALSE(store.Has(2, Quantity::Frequency)); // the sixth failed at once
    store.Clear();
    store.Add(Failed(900));
    ASSERT_EQ(store.Size(), 1u);
    expectSame();
}

} // namespace
} // namespace trend
