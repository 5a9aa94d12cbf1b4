/*
 * Drives a trend plot with made-up samples and checks what reaches the axes, the legend and the
 * drawn picture. Each test takes the same path: samples go into a store, a span ending with the
 * newest one is cut to the plot's bucket count, the store gives the index of the first sample in
 * it, and the plot shows the samples from there with a summary for each of its two quantities.
 * Where pixels or layout matter, the view is shown and events are processed before anything is
 * measured.
 */
#include "ui/tools/TrendPlot.h"

#include "trend/Decimation.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"
#include "trend/TrendLimits.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// All three quantities get the same value, so the frequency and the converted value run along one
// curve. Wall and steady time are equal too, which matches an offset of 0 between the clocks.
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
    // The span is worked out afresh from the newest sample on each call, so it moves on with the
    // samples.
    const auto show = [&] {
        const trend::ShownSpan span =
            trend::SpanEndingWith(store.Newest().steadyMs, kSpanMs, plot.Buckets());
        const std::size_t from = store.FirstAtOrAfter(span.startMs);
        plot.Show(store, from, span, 0, trend::Summarise(store, from, trend::Quantity::Frequency),
                  trend::Summarise(store, from, trend::Quantity::Converted));
    };
    // 10 and 90 set the range of values first. The later samples, all 50, lie between them and
    // give the value axis no reason to change.
    store.Add(SampleAt(1000, 10));
    store.Add(SampleAt(2000, 90));
    show();
    // Each setter of an axis lays out its labels and every series on it again, unchanged value
    // or not: samples within the axes' ticks must not call them.
    const QValueAxis* axis = &plot.ConvertedAxis();
    // Counting starts after the first show, which may set up the axis freely.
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
    // The bounds of a QRect are inclusive, hence <= in both loops.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added up: 19 off in each makes 57 and
            // counts, 20 off in each makes 60 and does not.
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
    // Forty samples a second apart, rising from 10 to 88, draw a slanting line long enough to
    // count its pixels.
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

    // The colours are read from the series by name, so the test holds whatever pens the plot
    // chooses.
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
    // Only visible markers count, so a series hidden from the legend does no harm, but the order
    // of the two names matters.
    for (const QLegendMarker* marker : plot.Chart().legend()->markers()) {
        if (marker->isVisible()) {
            legend << marker->label();
        }
    }
    EXPECT_EQ(legend,
              QStringList({QString::fromUtf8("Frekvence  [Hz]"), QString::fromUtf8("Přepočet")}));

    const QImage image = view.grab().toImage();
    // The plot area is in the chart's coordinates and goes through the scene to the view's.
    // Cutting it to the picture keeps every pixel read inside the image.
    const QRect area = view.mapFromScene(plot.Chart().mapToScene(plot.Chart().plotArea()))
                           .boundingRect()
                           .intersected(image.rect());
    const int frequencyPixels = PixelsOf(image, area, frequency);
    const int convertedPixels = PixelsOf(image, area, converted);
    // This floor gives the next check its weight: with no converted pixels at all, a single one of
    // the frequency's would pass it.
    EXPECT_GT(convertedPixels, 100);
    // With 400 converted pixels the frequency needs at least 101; a line hidden under the other
    // would leave hardly any.
    EXPECT_GT(frequencyPixels, convertedPixels / 4)
        << frequencyPixels << " of the frequency's colour, " << convertedPixels
        << " of the converted value's";
}

// The time axis at every span and desktop font from 10 to 16 pt: its ticks at round times of the
// clock, each labelled with its time, the labels clear of each other.
TEST(TrendPlot, TimeLabelsStandAtRoundTimesClearOfEachOtherAt10To16Points) {
    const QFont before = QApplication::font();
    // Samples from an odd second on, as a window opened at any time has them.
    constexpr int64_t kWallMinusSteady = 1'797'557'776'400;
    for (const int points : {10, 12, 14, 16}) {
        QFont font = before;
        font.setPointSize(points);
        // Set before the view is made, so the chart is built under this font.
        QApplication::setFont(font);
        for (const int64_t spanMs : trend::kSpansMs) {
            SCOPED_TRACE(std::to_string(points) + " pt, span " + std::to_string(spanMs) + " ms");
            QChartView view;
            view.resize(700, 420);
            ui::tools::TrendPlot plot(&view);
            view.show();
            QCoreApplication::processEvents();
            trend::SampleStore store(200);
            for (int64_t i = 0; i <= 100; ++i) {
                // The 101 samples cover the span evenly: for 60 000 ms they stand 600 ms apart,
                // from 1 to 60 001.
                store.Add(SampleAt(1 + i * spanMs / 100, static_cast<uint8_t>(i)));
            }
            const trend::ShownSpan span =
                trend::SpanEndingWith(store.Newest().steadyMs, spanMs, plot.Buckets());
            const std::size_t from = store.FirstAtOrAfter(span.startMs);
            plot.Show(store, from, span, kWallMinusSteady,
                      trend::Summarise(store, from, trend::Quantity::Frequency),
                      trend::Summarise(store, from, trend::Quantity::Converted));
            QCoreApplication::processEvents();

            const QCategoryAxis& axis = plot.TimeAxis();
            const std::vector<int64_t>& ticks = plot.TimeTicks();
            const QStringList labels = plot.TimeLabels();
            // Three ticks give two gaps, so the step taken from the first is compared with at
            // least one other.
            ASSERT_GE(ticks.size(), 3u);
            ASSERT_EQ(labels.size(), static_cast<qsizetype>(ticks.size()));
            const int64_t step = ticks[1] - ticks[0];
            // Steps under a minute need seconds to tell neighbouring labels apart: 10 000 ms gives
            // HH:mm:ss, 60 000 ms gives HH:mm.
            const QString format = step < 60'000 ? "HH:mm:ss" : "HH:mm";
            const QFontMetricsF metrics(axis.labelsFont());
            double widest = 0;
            for (size_t i = 0; i < ticks.size(); ++i) {
                const QDateTime at = QDateTime::fromMSecsSinceEpoch(ticks[i]);
                EXPECT_GE(static_cast<double>(ticks[i]), axis.min());
                EXPECT_LE(static_cast<double>(ticks[i]), axis.max());
                EXPECT_EQ(at.time().msec(), 0);
                // Ticks every 5 seconds would fail here; 10, 20 or 30 seconds pass.
                EXPECT_EQ(at.time().second() % 10, 0) << labels[i].toStdString();
                if (i > 0) {
                    EXPECT_EQ(ticks[i] - ticks[i - 1], step);
                }
                EXPECT_EQ(labels[i], at.toString(format));
                widest = std::max(widest, metrics.horizontalAdvance(labels[i]));
            }
            // Distance between two ticks on screen: a 10 000 ms step on an axis of 60 000 ms and
            // 600 pixels makes 100 pixels. It must exceed the widest label by more than a digit's
            // width.
            const double pixels = static_cast<double>(step) * plot.Chart().plotArea().width() /
                                  (axis.max() - axis.min());
            EXPECT_GT(pixels, widest + metrics.horizontalAdvance(QLatin1Char('0')));
        }
    }
    QApplication::setFont(before);
}

} // namespace
