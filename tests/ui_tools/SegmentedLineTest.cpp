#include "ui/tools/SegmentedLine.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <vector>

namespace {

// n runs of two points each, one after the other.
std::vector<trend::Segment> Runs(int n) {
    std::vector<trend::Segment> runs;
    for (int i = 0; i < n; ++i) {
        const double t = 10.0 * i;
        runs.push_back({{t, 1.0}, {t + 1.0, 2.0}});
    }
    return runs;
}

TEST(SegmentedLine, KeepsASeriesForEachRunShownOnlyAndOneForTheLegend) {
    QChart chart; // owns the axes and the series
    auto* time = new QValueAxis;
    auto* value = new QValueAxis;
    chart.addAxis(time, Qt::AlignBottom);
    chart.addAxis(value, Qt::AlignLeft);
    ui::tools::SegmentedLine line(&chart, time, value, QStringLiteral("f"), QPen(Qt::blue));

    // A long span with many gaps, then a short one with few: the series of the runs no longer
    // shown go, since the chart lays out every series it holds on each change of an axis.
    const struct {
        int runs;
        int series;
    } steps[] = {{5, 5}, {2, 2}, {0, 1}, {3, 3}, {3, 3}, {1, 1}};
    for (const auto& step : steps) {
        line.Show(Runs(step.runs), 0.0);
        EXPECT_EQ(line.RunCount(), step.runs);
        EXPECT_EQ(line.Points().size(), 2 * step.runs);
        EXPECT_EQ(chart.series().size(), step.series) << step.runs << " runs";
    }
    EXPECT_EQ(line.Points().front(), QPointF(0.0, 1.0));
    EXPECT_EQ(chart.series().front()->name(), QStringLiteral("f"));
}

} // namespace
