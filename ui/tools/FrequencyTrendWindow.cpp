#include "ui/tools/FrequencyTrendWindow.h"

#include "config/ops/ComparatorLimits.h"
#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "trend/CsvFormat.h"
#include "trend/Statistics.h"
#include "trend/TrendLimits.h"
#include "ui/common/PanelText.h"
#include "ui/tools/TrendPlot.h"
#include "ui_FrequencyTrendWindow.h"

#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QSaveFile>
#include <QTimer>

#include <sstream>

namespace ui::tools {

namespace {

const char* const kCsvFilter = "CSV (*.csv)";
const char* const kPngFilter = "PNG (*.png)";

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
    plot_ = std::make_unique<TrendPlot>(ui_->ChartView1);
    // Sized once to its content and then fixed; the layout must not move the minimum afterwards
    // (a longer status text is cut, not a wider window).
    ui_->WindowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(sizeHint()); // adjustSize() would cap a window at two thirds of the screen
    FinishForm(ui_->StatusBar1, ui_->ComboBox1);

    Timer1 = CreateTimer1(trend::kIntervalsMs[trend::kDefaultInterval]);
    connect(Timer1, &QTimer::timeout, this, &FrequencyTrendWindow::Timer1Timer);
    connect(ui_->ComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0) {
            Timer1->setInterval(trend::kIntervalsMs[static_cast<size_t>(i)]);
        }
    });
    connect(ui_->ComboBox2, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FrequencyTrendWindow::Redraw);
    connect(ui_->Button1, &QPushButton::clicked, this, &FrequencyTrendWindow::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &FrequencyTrendWindow::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &FrequencyTrendWindow::Button3Click);
    connect(ui_->Button4, &QPushButton::clicked, this, &FrequencyTrendWindow::Button4Click);
    connect(ui_->Button5, &QPushButton::clicked, this, &QDialog::close);

    chooseFile_ = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
}

FrequencyTrendWindow::~FrequencyTrendWindow() = default;

void FrequencyTrendWindow::FormShow() {
    SetModuleAddress(0);
    TakeModuleAddress();
    ReadComparators();
    if (!paused_) {
        Timer1->start();
    }
}

void FrequencyTrendWindow::ReadComparators() {
    const std::optional<::LinkTarget> target = LinkTarget();
    if (!target) {
        return; // the first poll says why
    }
    config::ops::Comparators comparators;
    const config::ops::TransferResult result = config::ops::ReadComparators(
        *target, comparators,
        {[this](int percent) {
             ShowStatus(Utf8(" Probíhá čtení konfigurace z modulu (%1 %)").arg(percent));
         },
         {}});
    if (!result.Ok()) {
        // The failed transaction's message; the plot goes on without limits.
        ShowNote(Utf8(" Meze komparace nepřečteny: %1")
                     .arg(QString::fromStdString(MessageText(target->kind, result.code))));
        return;
    }
    plot_->ShowComparators(comparators);
    ShowStatus(Utf8(" Konfigurace přečtena."));
}

void FrequencyTrendWindow::done(int result) {
    Timer1->stop();
    recorder_.Close();
    ui::live::TLiveForm::done(result);
}

void FrequencyTrendWindow::Timer1Timer() {
    if (!PassesConnectionTest()) {
        noteShown_ = false;
        return;
    }
    // Stopped for the length of the poll, so the interval counts from its end.
    Timer1->stop();
    trend::Sample sample;
    sample.timeMs = QDateTime::currentMSecsSinceEpoch();
    const uint8_t indexes[] = {protocol::kLiveFrequency, protocol::kLivePeriod,
                               protocol::kLiveConverted};
    ui::live::TOutcome outcome;
    for (size_t i = 0; i < 3; ++i) {
        ui::live::TDataBytes d{};
        outcome = Transact(protocol::kCmdReadLive, indexes[i], d);
        if (outcome.result != 0) {
            // The values after this one are missing from the sample; a gap in the plot.
            sample.message = outcome.message.mid(1).toStdString();
            break;
        }
        sample.Set(trend::kQuantities[i], trend::DecimalBytes{d[1], d[2], d[3], d[4]});
    }
    const bool failed = outcome.result != 0;
    // A saved file's note stays until a poll has something new to say.
    if (failed || lastPollFailed_ || !noteShown_) {
        ShowStatus(outcome.message);
        noteShown_ = false;
    }
    lastPollFailed_ = failed;
    AddSample(std::move(sample));
    if (!paused_) {
        Timer1->start();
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
    const int64_t span = trend::kSpansMs[static_cast<size_t>(ui_->ComboBox2->currentIndex())];
    const int64_t newest =
        samples_.Empty() ? QDateTime::currentMSecsSinceEpoch() : samples_.Newest().timeMs;
    const trend::ShownSpan shown = trend::SpanEndingWith(newest, span, plot_->Buckets());
    // The statistics are of exactly what the plot shows.
    const std::size_t from = samples_.FirstAtOrAfter(shown.startMs);
    const trend::Summary frequency = trend::Summarise(samples_, from, trend::Quantity::Frequency);
    const trend::Summary converted = trend::Summarise(samples_, from, trend::Quantity::Converted);
    plot_->Show(samples_, from, shown, span, frequency, converted);

    const std::string separator = DecimalSeparator();
    const auto show = [&](const trend::Summary& s, trend::Quantity q, QLabel* min, QLabel* max,
                          QLabel* mean) {
        if (s.count == 0) {
            for (QLabel* panel : {min, max, mean}) {
                ShowPanelText(panel, QString());
            }
            return;
        }
        ShowPanelText(min, QString::fromStdString(samples_[s.minIndex].Text(q, separator)));
        ShowPanelText(max, QString::fromStdString(samples_[s.maxIndex].Text(q, separator)));
        ShowPanelText(mean, QString::fromStdString(trend::FixedText(s.mean, s.places, separator)));
    };
    show(frequency, trend::Quantity::Frequency, ui_->Panel1, ui_->Panel2, ui_->Panel3);
    show(converted, trend::Quantity::Converted, ui_->Panel4, ui_->Panel5, ui_->Panel6);
}

void FrequencyTrendWindow::Button1Click() {
    paused_ = !paused_;
    if (paused_) {
        Timer1->stop();
        ui_->Button1->setText(Utf8("Pokračovat"));
    } else {
        Timer1->start();
        ui_->Button1->setText(Utf8("Pozastavit"));
    }
}

void FrequencyTrendWindow::Button2Click() {
    const QString path = chooseFile_(Utf8("Uložit CSV"), Utf8(kCsvFilter));
    if (path.isEmpty()) {
        return;
    }
    std::ostringstream text;
    trend::WriteCsv(text, samples_, trend::CsvStyleFor(DecimalSeparator()));
    // Written beside and renamed over: a failed save leaves an older file as it was.
    QSaveFile file(path);
    const std::string bytes = text.str();
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
    ShowNote(saved ? Utf8(" Data uložena do souboru %1.").arg(Native(path))
                   : Utf8(" Soubor %1 nelze uložit: %2.").arg(Native(path), file.errorString()));
}

void FrequencyTrendWindow::Button3Click() {
    const QString path = chooseFile_(Utf8("Uložit obrázek"), Utf8(kPngFilter));
    if (path.isEmpty()) {
        return;
    }
    const bool saved = ui_->ChartView1->grab().save(path, "PNG");
    ShowNote(saved ? Utf8(" Obrázek uložen do souboru %1.").arg(Native(path))
                   : Utf8(" Soubor %1 nelze uložit.").arg(Native(path)));
}

void FrequencyTrendWindow::Button4Click() {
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
    if (!recorder_.Open(path.toStdString(), trend::CsvStyleFor(DecimalSeparator()), error)) {
        ShowNote(
            Utf8(" Soubor %1 nelze otevřít: %2.").arg(Native(path), QString::fromStdString(error)));
        return;
    }
    ui_->Button4->setText(Utf8("Ukončit záznam"));
    ui_->Button4->setToolTip(Native(path));
    ShowNote(Utf8(" Záznam do souboru %1 zahájen.").arg(Native(path)));
}

void FrequencyTrendWindow::StopRecording(const QString& status) {
    recorder_.Close();
    ui_->Button4->setText(Utf8("Zaznamenávat do souboru…"));
    ui_->Button4->setToolTip(QString());
    ShowNote(status);
}

void FrequencyTrendWindow::ShowNote(const QString& text) {
    ShowStatus(text);
    noteShown_ = true;
}

std::string FrequencyTrendWindow::DecimalSeparator() const {
    return QLocale::system().decimalPoint().toStdString();
}

} // namespace ui::tools
