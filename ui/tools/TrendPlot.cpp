#include "ui/tools/TrendPlot.h"

#include "trend/AxisTicks.h"
#include "trend/Decimation.h"
#include "trend/TimeTicks.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QRegularExpression>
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
// Ticks on a value axis at most; the plot is about 400 pixels high.
constexpr int kMostValueTicks = 8;

// One colour per output: its activation and deactivation limits share it.
const QColor kLimitColours[] = {QColor(0x2e, 0x8b, 0x57), QColor(0x8e, 0x44, 0xad),
                                QColor(0x9a, 0x7d, 0x0a)};

// The axis spans the values and the limits drawn on it, from a round tick below them to one
// above, a little room kept so no line runs along the plot's edge.
void FitAxis(QValueAxis* axis, const trend::Summary& s, const std::vector<QLineSeries*>& limits) {
    double low = s.min;
    double high = s.max;
    bool any = s.count != 0;
    for (const QLineSeries* line : limits) {
        const double value = line->at(0).y();
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    }
    if (!any) {
        return;
    }
    const double room = (high - low) * 0.02;
    const trend::AxisTicks ticks = trend::RoundTicks(low - room, high + room, kMostValueTicks);
    if (axis->min() != ticks.low || axis->max() != ticks.high) {
        axis->setRange(ticks.low, ticks.high);
    }
    // Set only when they change, as the range: Qt Charts lays the axis's labels and every series
    // on it out again on each call, even with the same value, which made every sample's repaint
    // as slow as a change of range.
    if (axis->tickCount() != ticks.count) {
        axis->setTickCount(ticks.count);
    }
    const QString format = QStringLiteral("%.%1f").arg(ticks.decimals);
    if (axis->labelFormat() != format) {
        axis->setLabelFormat(format);
    }
}

// Qt Charts' light theme stays light in a dark colour scheme: the chart follows the scheme, and
// its lines are drawn lighter there so they keep their contrast.
bool IsDarkScheme(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

QColor InScheme(const QColor& colour, bool dark) {
    return dark ? colour.lighter(170) : colour;
}

// A cosmetic pen is drawn without stroking the path into an outline first.
QPen LinePen(const QColor& colour, double width, Qt::PenStyle style) {
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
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

TrendPlot::TrendPlot(QChartView* view)
    : view_(view), chart_(new QChart), dark_(IsDarkScheme(*view)) {
    view_->setChart(chart_); // the view owns the chart, the chart its axes and series
    if (dark_) {
        chart_->setTheme(QChart::ChartThemeDark); // before any axis or series takes its colours
    }
    // Every line moves with each sample: a spatial index of the scene's items would be rebuilt
    // on every repaint for nothing.
    view_->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    view_->setRenderHint(QPainter::Antialiasing);
    // Numbers as the frequency window writes them: the locale's separator, no digit grouping.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    chart_->setLocalizeNumbers(true);
    chart_->setLocale(locale);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));

    timeAxis_ = new QCategoryAxis;
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setTitleText(QString::fromUtf8("Čas"));
    const QColor frequencyColour = InScheme(kFrequencyColour, dark_);
    const QColor convertedColour = InScheme(kConvertedColour, dark_);
    frequencyAxis_ = ValueAxis(QString::fromUtf8("Frekvence  [Hz]"), frequencyColour);
    convertedAxis_ = ValueAxis(QString::fromUtf8("Přepočet"), convertedColour);
    // One grid, the frequency's: the two axes' round ticks rarely fall on the same heights.
    convertedAxis_->setGridLineVisible(false);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(frequencyAxis_, Qt::AlignLeft);
    chart_->addAxis(convertedAxis_, Qt::AlignRight);
    limitAxis_ = new QValueAxis;
    limitAxis_->setRange(0.0, 1.0);
    chart_->addAxis(limitAxis_, Qt::AlignBottom);
    limitAxis_->setVisible(false);
    // A wider or narrower plot, or another font, may take more or fewer ticks.
    QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this] {
        if (timeAxis_->max() > timeAxis_->min()) {
            ShowTimeTicks(static_cast<int64_t>(timeAxis_->min()),
                          static_cast<int64_t>(timeAxis_->max()));
        }
    });

    // The converted value is drawn over the frequency, thinner and dashed: where the two run
    // together (K1 equal to K2, the axes alike) the frequency still shows beside it and between
    // the dashes.
    frequency_ = std::make_unique<SegmentedLine>(chart_, timeAxis_, frequencyAxis_,
                                                 QString::fromUtf8("Frekvence  [Hz]"),
                                                 LinePen(frequencyColour, 3.0, Qt::SolidLine));
    converted_ = std::make_unique<SegmentedLine>(chart_, timeAxis_, convertedAxis_,
                                                 QString::fromUtf8("Přepočet"),
                                                 LinePen(convertedColour, 1.5, Qt::DashLine));
}

TrendPlot::~TrendPlot() = default;

void TrendPlot::Show(const trend::SampleStore& store, std::size_t from,
                     const trend::ShownSpan& span, int64_t wallMinusSteadyMs,
                     const trend::Summary& frequency, const trend::Summary& converted) {
    // Lines first, axes after: a series is laid out once however both change.
    const double shift = static_cast<double>(wallMinusSteadyMs);
    frequency_->Show(trend::Decimate(store, from, span, trend::Quantity::Frequency), shift);
    converted_->Show(trend::Decimate(store, from, span, trend::Quantity::Converted), shift);
    // Unchanged ranges are not set again: each change lays out every series anew.
    const int64_t start = span.startMs + wallMinusSteadyMs;
    const int64_t end = span.endMs + wallMinusSteadyMs;
    if (timeAxis_->min() != static_cast<double>(start) ||
        timeAxis_->max() != static_cast<double>(end)) {
        timeAxis_->setRange(static_cast<double>(start), static_cast<double>(end));
    }
    ShowTimeTicks(start, end);
    FitAxis(frequencyAxis_, frequency, {});
    FitAxis(convertedAxis_, converted, limitLines_);
    convertedShown_ = converted;
}

void TrendPlot::ShowTimeTicks(int64_t startMs, int64_t endMs) {
    const QFontMetricsF metrics(timeAxis_->labelsFont());
    const QString longFormat = QStringLiteral("HH:mm:ss");
    const QString shortFormat = QStringLiteral("HH:mm");
    // The widest label of a format: digits are alike in width in most fonts, but not in all.
    const auto widest = [&metrics](const QString& format) {
        QString text = format;
        text.replace(QRegularExpression(QStringLiteral("[Hms]")), QStringLiteral("0"));
        double width = 0;
        for (const QChar digit : QStringLiteral("0123456789")) {
            width = std::max(
                width, metrics.horizontalAdvance(QString(text).replace(QLatin1Char('0'), digit)));
        }
        return width;
    };
    // A gap of two digits between neighbouring labels.
    const double gap = 2 * metrics.horizontalAdvance(QLatin1Char('0'));
    const double width = chart_->plotArea().width();
    const int64_t offsetMs =
        static_cast<int64_t>(QDateTime::fromMSecsSinceEpoch(startMs).offsetFromUtc()) * 1000;
    trend::TimeTicks ticks =
        trend::RoundTimeTicks(startMs, endMs, offsetMs, width, widest(longFormat), gap);
    QString format = longFormat;
    if (ticks.stepMs >= 60'000) {
        // Whole minutes: their labels need no seconds, and may stand closer.
        ticks = trend::RoundTimeTicks(startMs, endMs, offsetMs, width, widest(shortFormat), gap);
        format = ticks.stepMs >= 60'000 ? shortFormat : longFormat;
    }
    if (ticks.atMs == timeTicks_ && format == timeFormat_) {
        return;
    }
    timeTicks_ = std::move(ticks.atMs);
    timeFormat_ = format;
    for (const QString& label : timeAxis_->categoriesLabels()) {
        timeAxis_->remove(label);
    }
    // Each label stands at its category's end: the first category starts a step before.
    if (!timeTicks_.empty()) {
        timeAxis_->setStartValue(static_cast<double>(timeTicks_.front() - ticks.stepMs));
    }
    for (const int64_t at : timeTicks_) {
        timeAxis_->append(QDateTime::fromMSecsSinceEpoch(at).toString(format),
                          static_cast<double>(at));
    }
}

void TrendPlot::ShowComparators(const config::ops::Comparators& comparators) {
    for (QLineSeries* line : limitLines_) {
        chart_->removeSeries(line);
        delete line; // removeSeries hands it back
    }
    limitLines_.clear();
    for (std::size_t i = 0; i < comparators.size(); ++i) {
        const config::ops::Comparator& c = comparators[i];
        if (!c.comparator) {
            continue; // a plain output: its limits do nothing
        }
        const QString output = QStringLiteral("DOUT%1").arg(i);
        for (const bool activation : {true, false}) {
            auto* line = new QLineSeries;
            line->setName(QString::fromUtf8("Meze %1").arg(output));
            const double value = activation ? c.activation : c.deactivation;
            line->append(0.0, value);
            line->append(1.0, value);
            QPen pen(InScheme(kLimitColours[i], dark_), 1.0,
                     activation ? Qt::SolidLine : Qt::DashLine);
            pen.setCosmetic(true);
            line->setPen(pen);
            chart_->addSeries(line); // the chart owns it from here
            line->attachAxis(limitAxis_);
            line->attachAxis(convertedAxis_);
            // One legend entry per output: the solid line's.
            if (!activation) {
                for (QLegendMarker* marker : chart_->legend()->markers(line)) {
                    marker->setVisible(false);
                }
            }
            limitLines_.push_back(line);
        }
    }
    FitAxis(convertedAxis_, convertedShown_, limitLines_);
}

QStringList TrendPlot::TimeLabels() const {
    return timeAxis_->categoriesLabels();
}

const SegmentedLine& TrendPlot::Line(trend::Quantity q) const {
    return q == trend::Quantity::Converted ? *converted_ : *frequency_;
}

int TrendPlot::Buckets() const {
    const int width = static_cast<int>(chart_->plotArea().width());
    return std::max(kLeastBuckets, width / kPixelsPerBucket);
}

} // namespace ui::tools
