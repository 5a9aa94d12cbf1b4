#include "ui/tools/TrendPlot.h"

#include "trend/Decimation.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cstdlib>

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
        plot.Show(store, from, span, 0, trend::Summarise(store, from, trend::Quantity::Frequency),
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

// Pixels of the plot area near a colour: a line's own, not a blend with another drawn over it.
int PixelsOf(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60) {
                ++count;
            }
        }
    }
    return count;
}

// With K1 equal to K2 the converted value is the frequency, on axes alike: its line lies on the
// frequency's and must not hide it.
TEST(TrendPlot, AConvertedValueEqualToTheFrequencyLeavesBothLinesVisibleAndNamed) {
    QChartView view;
    view.resize(800, 500);
    ui::tools::TrendPlot plot(&view);
    view.show();
    QCoreApplication::processEvents();
    trend::SampleStore store(100);
    constexpr int64_t kSpanMs = 60'000;
    for (int64_t i = 0; i < 40; ++i) {
        store.Add(SampleAt(1000 * (i + 1), static_cast<uint8_t>(10 + 2 * i)));
    }
    const trend::ShownSpan span =
        trend::SpanEndingWith(store.Newest().steadyMs, kSpanMs, plot.Buckets());
    const std::size_t from = store.FirstAtOrAfter(span.startMs);
    plot.Show(store, from, span, 0, trend::Summarise(store, from, trend::Quantity::Frequency),
              trend::Summarise(store, from, trend::Quantity::Converted));
    QCoreApplication::processEvents();
    // The two axes alike, so the lines lie on one another.
    for (const QAbstractAxis* axis : plot.Chart().axes(Qt::Vertical)) {
        const auto* values = qobject_cast<const QValueAxis*>(axis);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->min(), plot.ConvertedAxis().min());
        EXPECT_EQ(values->max(), plot.ConvertedAxis().max());
    }

    QColor frequency;
    QColor converted;
    QStringList legend;
    for (QAbstractSeries* series : plot.Chart().series()) {
        auto* line = qobject_cast<QLineSeries*>(series);
        if (line->name() == QString::fromUtf8("Frekvence  [Hz]")) {
            frequency = line->pen().color();
        } else if (line->name() == QString::fromUtf8("Přepočet")) {
            converted = line->pen().color();
        }
    }
    for (const QLegendMarker* marker : plot.Chart().legend()->markers()) {
        if (marker->isVisible()) {
            legend << marker->label();
        }
    }
    EXPECT_EQ(legend,
              QStringList({QString::fromUtf8("Frekvence  [Hz]"), QString::fromUtf8("Přepočet")}));

    const QImage image = view.grab().toImage();
    const QRect area = view.mapFromScene(plot.Chart().mapToScene(plot.Chart().plotArea()))
                           .boundingRect()
                           .intersected(image.rect());
    const int frequencyPixels = PixelsOf(image, area, frequency);
    const int convertedPixels = PixelsOf(image, area, converted);
    EXPECT_GT(convertedPixels, 100);
    EXPECT_GT(frequencyPixels, convertedPixels / 4)
        << frequencyPixels << " of the frequency's colour, " << convertedPixels
        << " of the converted value's";
}

} // namespace
