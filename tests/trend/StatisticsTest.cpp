// The statistics of a span.

#include "trend/Statistics.h"
#include "tests/trend/SampleMaker.h"
#include "trend/SampleStore.h"

#include <gtest/gtest.h>

namespace trend {
namespace {

TEST(Statistics, MinMaxAndMeanOfTheValuesPresentFromAnIndexOn) {
    SampleStore store(10);
    store.Add(Good(0, 100.0)); // before the span
    store.Add(Good(100, 10.25));
    store.Add(Failed(200));
    store.Add(Good(300, 30.5));
    store.Add(Good(400, 20.0));

    const Summary f = Summarise(store, 1, Quantity::Frequency);
    EXPECT_EQ(f.count, 3u);
    EXPECT_DOUBLE_EQ(f.min, 10.25);
    // Indexes count from the start of the store, not of the span: 10.25 is at 1, and 30.5 is at 3
    // because the failed sample at 2 keeps its place.
    EXPECT_EQ(f.minIndex, 1u);
    EXPECT_DOUBLE_EQ(f.max, 30.5);
    EXPECT_EQ(f.maxIndex, 3u);
    EXPECT_DOUBLE_EQ(f.mean, (10.25 + 30.5 + 20.0) / 3);
    EXPECT_EQ(f.places, 2);

    EXPECT_DOUBLE_EQ(Summarise(store, 1, Quantity::Converted).max, 61.0);
    EXPECT_EQ(Summarise(store, 2, Quantity::Period).places, 6);

    // A span that starts on the failed sample skips it and counts the values at 3 and 4.
    const Summary none = Summarise(store, 2, Quantity::Frequency);
    EXPECT_EQ(none.count, 2u);
    EXPECT_EQ(Summarise(store, store.Size(), Quantity::Frequency).count, 0u);
}

TEST(Statistics, APollThatFailedPartWayCountsTheValuesItRead) {
    SampleStore store(4);
    // A sample built as failed and then given a frequency counts for that quantity alone, so
    // presence is judged per quantity and not per poll.
    Sample partial = Failed(0);
    partial.Set(Quantity::Frequency, Decimal(5.0, 1));
    store.Add(partial);
    EXPECT_EQ(Summarise(store, 0, Quantity::Frequency).count, 1u);
    EXPECT_EQ(Summarise(store, 0, Quantity::Period).count, 0u);
}

} // namespace
} // namespace trend
