#include "ui/tools/TrendPlot.h"

#include "trend/Decimation.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLegend>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace ui::tools {

namespace {

const QColor kFrequencyColour(0x1f, 0x5f, 0xbf);
const QColor kConvertedColour(0xc0, 0x50, 0x10);
// About two pixels of the plot per bucket: a least and a greatest value each.
constexpr int kPixelsPerBucket = 2;
constexpr int kLeastBuckets = 100;

// The axis spans the values with a little room; a flat line gets room of its own.
void FitAxis(QValueAxis* axis, const trend::Summary& s) {
    if (s.count == 0) {
        return;
    }
    double room = (s.max - s.min) * 0.05;
    if (room == 0.0) {
        room = s.max != 0.0 ? std::fabs(s.max) * 0.01 : 1.0;
    }
    axis->setRange(s.min - room, s.max + room);
}

QValueAxis* ValueAxis(const QString& title, const QColor& colour) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    axis->setTickCount(6);
    return axis;
}

} // namespace

TrendPlot::TrendPlot(QChartView* view) : view_(view), chart_(new QChart) {
    view_->setChart(chart_); // the view owns the chart, the chart its axes and series
    // Every line moves with each sample: a spatial index of the scene's items would be rebuilt
    // on every repaint for nothing.
    view_->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    view_->setRenderHint(QPainter::Antialiasing);
    chart_->setLocalizeNumbers(true);
    chart_->setLocale(QLocale::system());
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTickCount(7);
    timeAxis_->setTitleText(QString::fromUtf8("Čas"));
    frequencyAxis_ = ValueAxis(QString::fromUtf8("Frekvence  [Hz]"), kFrequencyColour);
    convertedAxis_ = ValueAxis(QString::fromUtf8("Přepočet"), kConvertedColour);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(frequencyAxis_, Qt::AlignLeft);
    chart_->addAxis(convertedAxis_, Qt::AlignRight);

    frequency_ = std::make_unique<SegmentedLine>(
        chart_, timeAxis_, frequencyAxis_, QString::fromUtf8("Frekvence  [Hz]"), kFrequencyColour);
    converted_ = std::make_unique<SegmentedLine>(chart_, timeAxis_, convertedAxis_,
                                                 QString::fromUtf8("Přepočet"), kConvertedColour);
}

TrendPlot::~TrendPlot() = default;

void TrendPlot::Show(const trend::SampleStore& store, std::size_t from,
                     const trend::ShownSpan& span, int64_t spanMs, const trend::Summary& frequency,
                     const trend::Summary& converted) {
    // Lines first, axes after: a series is laid out once however both change.
    frequency_->Show(trend::Decimate(store, from, span, trend::Quantity::Frequency));
    converted_->Show(trend::Decimate(store, from, span, trend::Quantity::Converted));
    timeAxis_->setFormat(spanMs > 600'000 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    // Unchanged ranges are not set again: each change lays out every series anew.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(span.startMs);
    if (timeAxis_->min() != start) {
        timeAxis_->setRange(start, QDateTime::fromMSecsSinceEpoch(span.endMs));
    }
    FitAxis(frequencyAxis_, frequency);
    FitAxis(convertedAxis_, converted);
}

const SegmentedLine& TrendPlot::Line(trend::Quantity q) const {
    return q == trend::Quantity::Converted ? *converted_ : *frequency_;
}

int TrendPlot::Buckets() const {
    const int width = static_cast<int>(chart_->plotArea().width());
    return std::max(kLeastBuckets, width / kPixelsPerBucket);
}

} // namespace ui::tools
