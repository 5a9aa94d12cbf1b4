/*
 * Samples a module's three live values on a timer and turns them into a plot, statistics and
 * files. A poll makes one sample stamped with a wall and a monotonic time; Keep hands it to an
 * open recording and then to the store, and Redraw derives the plot and the six value panels from
 * the store alone. Saving and recording take their path from a replaceable chooser and report
 * through ShowNote, whose flag Poll respects until it has news of its own. Poll stops the timer
 * while it works and starts it again only when the window is not paused.
 */
#include "ui/tools/FrequencyTrendWindow.h"

#include "config/ops/ComparatorLimits.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "trend/CsvFormat.h"
#include "trend/Statistics.h"
#include "trend/TrendLimits.h"
#include "ui/common/PanelText.h"
#include "ui/tools/FileDialogs.h"
#include "ui/tools/ProgressOnly.h"
#include "ui/tools/TrendPlot.h"
#include "ui_FrequencyTrendWindow.h"

#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace ui::tools {

namespace {

const char* const kCsvFilter = "CSV (*.csv)";
const char* const kPngFilter = "PNG (*.png)";
// Less than this between the wall clock and the monotonic one is the jitter of reading both.
constexpr int64_t kClockSetMs = 1000;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

FrequencyTrendWindow::FrequencyTrendWindow(QWidget* parent)
    : ui::live::TLiveForm(parent), ui_(std::make_unique<Ui::FrequencyTrendWindow>()),
      samples_(trend::kSampleCapacity) {
    ui_->setupUi(this);
    plot_ = std::make_unique<TrendPlot>(ui_->chartView);
    // Sized once to its content and then fixed; the layout must not move the minimum afterwards
    // (a longer status text is cut, not a wider window).
    ui_->WindowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(sizeHint()); // adjustSize() would cap a window at two thirds of the screen
    FinishForm(ui_->statusBar, ui_->intervalBox);
    for (QLabel* panel : {ui_->frequencyMinimum, ui_->frequencyMaximum, ui_->frequencyMean,
                          ui_->convertedMinimum, ui_->convertedMaximum, ui_->convertedMean}) {
        ui::common::UseValuePanelColours(panel);
    }

    // The interval box changes the timer only when its selection changes, so its preselected entry
    // has to be the one at kDefaultInterval for box and timer to agree.
    pollTimer_ = CreateTimer1(trend::kIntervalsMs[trend::kDefaultInterval]);
    pollTimer_->setObjectName(QStringLiteral("pollTimer"));
    connect(pollTimer_, &QTimer::timeout, this, &FrequencyTrendWindow::Poll);
    // The index goes straight into kIntervalsMs, so the box must list its entries in the table's
    // order; Qt reports -1 when nothing is selected, which must not reach the table.
    connect(ui_->intervalBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0) {
            pollTimer_->setInterval(trend::kIntervalsMs[static_cast<size_t>(i)]);
        }
    });
    connect(ui_->spanBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FrequencyTrendWindow::Redraw);
    connect(ui_->pauseButton, &QPushButton::clicked, this, &FrequencyTrendWindow::TogglePause);
    connect(ui_->saveCsvButton, &QPushButton::clicked, this, &FrequencyTrendWindow::SaveCsv);
    connect(ui_->saveImageButton, &QPushButton::clicked, this, &FrequencyTrendWindow::SaveImage);
    connect(ui_->recordButton, &QPushButton::clicked, this, &FrequencyTrendWindow::ToggleRecording);
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::close);

    chooseFile_ = [this](const QString& caption, const QString& filter) {
        return ChooseFileToSave(this, caption, filter);
    };
    wallClock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    steadyClock_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

FrequencyTrendWindow::~FrequencyTrendWindow() = default;

// The timer is started after the comparator read has returned, whatever its outcome, so a module
// whose limits cannot be read is still polled. A window paused earlier stays paused when it is
// shown again.
void FrequencyTrendWindow::FormShow() {
    SetModuleAddress(0);
    TakeModuleAddress();
    ReadComparators();
    if (!paused_) {
        pollTimer_->start();
    }
}

void FrequencyTrendWindow::ReadComparators() {
    const std::optional<links::LinkTarget> target = LinkTarget();
    if (!target) {
        return; // the first poll says why
    }
    config::ops::Comparators comparators;
    const config::ops::TransferResult result =
        config::ops::ReadComparators(*target, comparators, ProgressOnly([this](int percent) {
            ShowStatus(Utf8(" Probíhá čtení konfigurace z modulu (%1 %)").arg(percent));
        }));
    if (!result.Ok()) {
        // The failed transaction's message; the plot goes on without limits.
        ShowNote(Utf8(" Meze komparace nepřečteny: %1")
                     .arg(QString::fromStdString(links::MessageText(target->kind, result.code))));
        return;
    }
    // Reached only after a complete read, so a failed one leaves the plot's limits as they were.
    // ShowStatus does not raise the note flag, unlike the failure text above, which good polls
    // leave standing.
    plot_->ShowComparators(comparators);
    ShowStatus(Utf8(" Konfigurace přečtena."));
}

void FrequencyTrendWindow::done(int result) {
    pollTimer_->stop();
    recorder_.Close();
    ui::live::TLiveForm::done(result);
}

void FrequencyTrendWindow::Poll() {
    // Without a connection no sample is made and the timer is left as it is, so a later tick tries
    // again. Clearing the flag lets the next good poll write its status.
    if (!PassesConnectionTest()) {
        noteShown_ = false;
        return;
    }
    // Stopped for the length of the poll, so the interval counts from its end.
    pollTimer_->stop();
    // Both stamps are taken before the first transaction: a sample carries the time its poll
    // began, however long the module takes to answer.
    trend::Sample sample;
    sample.timeMs = wallClock_();
    sample.steadyMs = steadyClock_();
    // Paired by position with trend::kQuantities in the loop below; a change of order here needs
    // the same change there.
    const uint8_t indexes[] = {protocol::kLiveFrequency, protocol::kLivePeriod,
                               protocol::kLiveConverted};
    ui::live::TOutcome outcome;
    // The first failure ends the loop, so afterwards outcome is that of the failed transaction or
    // of the third one. When the period fails, for instance, the sample holds the frequency but
    // neither the period nor the converted value.
    for (size_t i = 0; i < 3; ++i) {
        ui::live::TDataBytes d{};
        outcome = Transact(protocol::kCmdReadLive, indexes[i], d);
        if (outcome.result != 0) {
            // The values after this one are missing from the sample; a gap in the plot.
            sample.message = outcome.message.mid(1).toStdString();
            break;
        }
        // The value's four bytes stand at d[1] to d[4]; d[0] is not part of it.
        sample.Set(trend::kQuantities[i], trend::DecimalBytes{d[1], d[2], d[3], d[4]});
    }
    // The status is rewritten on a failure and on the first good poll after one, so an error text
    // does not outlive its cause. Only a good poll following a good one leaves a note in place.
    const bool failed = outcome.result != 0;
    // A saved file's note stays until a poll has something new to say.
    if (failed || lastPollFailed_ || !noteShown_) {
        ShowStatus(outcome.message);
        noteShown_ = false;
    }
    lastPollFailed_ = failed;
    // A failed poll's sample is kept as well, with its message and whatever was read before the
    // failure.
    AddSample(std::move(sample));
    // Poll can also be called while the window is paused; such a call must not set the timer going
    // again.
    if (!paused_) {
        pollTimer_->start();
    }
}

void FrequencyTrendWindow::AddSample(trend::Sample sample) {
    Keep(std::move(sample));
    Redraw();
}

void FrequencyTrendWindow::AddSamples(std::vector<trend::Sample> samples) {
    for (trend::Sample& sample : samples) {
        Keep(std::move(sample));
    }
    Redraw();
}

// The recorder gets the sample before it is moved into the store, as nothing can be relied on in
// it afterwards. A failed append ends the recording, but the sample still reaches the store and
// the plot.
void FrequencyTrendWindow::Keep(trend::Sample sample) {
    if (recorder_.IsOpen()) {
        std::string error;
        if (!recorder_.Append(sample, error)) {
            StopRecording(Utf8(" Záznam do souboru %1 přerušen: %2.")
                              .arg(Native(QString::fromStdString(recorder_.Path())),
                                   QString::fromStdString(error)));
        }
    }
    samples_.Add(std::move(sample));
}

void FrequencyTrendWindow::Redraw() {
    // The span ends at the newest sample and not at the present moment, so a paused plot stands
    // still even when another span is chosen. The box's index picks from kSpansMs, so both need
    // the same order.
    const int64_t span = trend::kSpansMs[static_cast<size_t>(ui_->spanBox->currentIndex())];
    const int64_t newest = samples_.Empty() ? steadyClock_() : samples_.Newest().steadyMs;
    const trend::ShownSpan shown = trend::SpanEndingWith(newest, span, plot_->Buckets());
    // The time axis reads as the wall clock at the newest sample. The two clocks are read a
    // moment apart, so the distance is taken anew only when the wall clock was set: a shift of a
    // millisecond would move every line drawn.
    const int64_t distance =
        samples_.Empty() ? wallClock_() - newest : samples_.Newest().timeMs - newest;
    // With 5000 held, a sample giving 5003 differs by 3 and changes nothing; after the wall clock
    // is put an hour ahead it gives 3605003, and the new distance is taken. A difference of
    // exactly 1000 still counts as jitter. The one distance serves the whole axis, older samples
    // included.
    if (!wallMinusSteady_ || std::llabs(distance - *wallMinusSteady_) > kClockSetMs) {
        wallMinusSteady_ = distance;
    }
    // The statistics are of exactly what the plot shows.
    const std::size_t from = samples_.FirstAtOrAfter(shown.startMs);
    const trend::Summary frequency = trend::Summarise(samples_, from, trend::Quantity::Frequency);
    const trend::Summary converted = trend::Summarise(samples_, from, trend::Quantity::Converted);
    plot_->Show(samples_, from, shown, *wallMinusSteady_, frequency, converted);

    const std::string separator = DecimalSeparator();
    const auto show = [&](const trend::Summary& s, trend::Quantity q, QLabel* min, QLabel* max,
                          QLabel* mean) {
        // No sample in the span has this quantity, as when the store is empty or the polls failed;
        // the indexes and the mean then stand for nothing, so the panels are cleared.
        if (s.count == 0) {
            for (QLabel* panel : {min, max, mean}) {
                ui::common::ShowPanelText(panel, QString());
            }
            return;
        }
        // The extremes are shown as the text of the very samples they came from, found by their
        // index in the whole store. The mean belongs to no sample and is formatted to the
        // summary's number of places.
        ui::common::ShowPanelText(min,
                                  QString::fromStdString(samples_[s.minIndex].Text(q, separator)));
        ui::common::ShowPanelText(max,
                                  QString::fromStdString(samples_[s.maxIndex].Text(q, separator)));
        ui::common::ShowPanelText(
            mean, QString::fromStdString(trend::FixedText(s.mean, s.places, separator)));
    };
    show(frequency, trend::Quantity::Frequency, ui_->frequencyMinimum, ui_->frequencyMaximum,
         ui_->frequencyMean);
    show(converted, trend::Quantity::Converted, ui_->convertedMinimum, ui_->convertedMaximum,
         ui_->convertedMean);
}

// Pausing only stops the timer. The samples stay, and a recording under way stays open but
// receives nothing until polling resumes.
void FrequencyTrendWindow::TogglePause() {
    paused_ = !paused_;
    if (paused_) {
        pollTimer_->stop();
        ui_->pauseButton->setText(Utf8("&Pokračovat"));
    } else {
        pollTimer_->start();
        ui_->pauseButton->setText(Utf8("&Pozastavit"));
    }
}

void FrequencyTrendWindow::SaveCsv() {
    const QString path = chooseFile_(Utf8("Uložit CSV"), Utf8(kCsvFilter));
    if (path.isEmpty()) {
        return;
    }
    std::ostringstream text;
    trend::WriteCsv(text, samples_, trend::CsvStyleFor(DecimalSeparator()));
    // Written beside and renamed over: a failed save leaves an older file as it was.
    QSaveFile file(path);
    const std::string bytes = text.str();
    // The order of the chain matters: commit() replaces the target, and it is not reached when
    // opening failed or the write fell short.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
    ShowNote(saved ? Utf8(" Data uložena do souboru %1.").arg(Native(path))
                   : Utf8(" Soubor %1 nelze uložit: %2.").arg(Native(path), file.errorString()));
}

void FrequencyTrendWindow::SaveImage() {
    const QString path = chooseFile_(Utf8("Uložit obrázek"), Utf8(kPngFilter));
    if (path.isEmpty()) {
        return;
    }
    // The picture is the chart widget as it stands, at its present size. The format is named, so
    // the path's extension does not decide it.
    const bool saved = ui_->chartView->grab().save(path, "PNG");
    ShowNote(saved ? Utf8(" Obrázek uložen do souboru %1.").arg(Native(path))
                   : Utf8(" Soubor %1 nelze uložit.").arg(Native(path)));
}

void FrequencyTrendWindow::ToggleRecording() {
    if (recorder_.IsOpen()) {
        StopRecording(Utf8(" Záznam do souboru %1 ukončen.")
                          .arg(Native(QString::fromStdString(recorder_.Path()))));
    } else {
        StartRecording();
    }
}

void FrequencyTrendWindow::StartRecording() {
    const QString path = chooseFile_(Utf8("Zaznamenávat do souboru"), Utf8(kCsvFilter));
    if (path.isEmpty()) {
        return;
    }
    std::string error;
    // The separator is settled here for the whole recording, since Append is given only the
    // sample. Samples already held are not passed on; the recording gets those that Keep sees from
    // now on.
    if (!recorder_.Open(path.toStdString(), trend::CsvStyleFor(DecimalSeparator()), error)) {
        ShowNote(
            Utf8(" Soubor %1 nelze otevřít: %2.").arg(Native(path), QString::fromStdString(error)));
        return;
    }
    ui_->recordButton->setText(Utf8("Ukončit &záznam"));
    ui_->recordButton->setToolTip(Native(path));
    ShowNote(Utf8(" Záznam do souboru %1 zahájen.").arg(Native(path)));
}

// Shared by the user's stop and by a failed append in Keep, so the button returns to its starting
// text in both cases.
void FrequencyTrendWindow::StopRecording(const QString& status) {
    recorder_.Close();
    ui_->recordButton->setText(Utf8("&Zaznamenávat do souboru…"));
    ui_->recordButton->setToolTip(QString());
    ShowNote(status);
}

void FrequencyTrendWindow::ShowNote(const QString& text) {
    ShowStatus(text);
    noteShown_ = true;
}

// A string and not a single char, because a locale's separator may take several bytes in UTF-8.
std::string FrequencyTrendWindow::DecimalSeparator() const {
    return QLocale::system().decimalPoint().toStdString();
}

} // namespace ui::tools
