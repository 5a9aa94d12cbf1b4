#include "ui/tools/TrendPlot.h"

#include "trend/Decimation.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"

#include <QChartView>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

trend::Sample SampleAt(int64_t ms, uint8_t value) {
    trend::Sample s;
    s.timeMs = ms;
    s.steadyMs = ms;
    for (trend::Quantity q :
         {trend::Quantity::Frequency, trend::Quantity::Period, trend::Quantity::Converted}) {
        s.Set(q, {value, 0, 0, 0});
    }
    return s;
}

TEST(TrendPlot, ASampleInsideTheAxesLeavesThemAsTheyAre) {
    QChartView view;
    ui::tools::TrendPlot plot(&view);
    trend::SampleStore store(100);
    constexpr int64_t kSpanMs = 60'000;
    const auto show = [&] {
        const trend::ShownSpan span =
            trend::SpanEndingWith(store.Newest().steadyMs, kSpanMs, plot.Buckets());
        const std::size_t from = store.FirstAtOrAfter(span.startMs);
        plot.Show(store, from, span, 0, kSpanMs,
                  trend::Summarise(store, from, trend::Quantity::Frequency),
                  trend::Summarise(store, from, trend::Quantity::Converted));
    };
    store.Add(SampleAt(1000, 10));
    store.Add(SampleAt(2000, 90));
    show();
    // Each setter of an axis lays out its labels and every series on it again, unchanged value
    // or not: samples within the axes' ticks must not call them.
    const QValueAxis* axis = &plot.ConvertedAxis();
    int range = 0;
    int ticks = 0;
    int format = 0;
    QObject::connect(axis, &QValueAxis::rangeChanged, [&range] { ++range; });
    QObject::connect(axis, &QValueAxis::tickCountChanged, [&ticks] { ++ticks; });
    QObject::connect(axis, &QValueAxis::labelFormatChanged, [&format] { ++format; });
    for (int64_t ms = 3000; ms < 10'000; ms += 1000) {
        store.Add(SampleAt(ms, 50));
        show();
    }
    EXPECT_EQ(range, 0);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(format, 0);
}

} // namespace
