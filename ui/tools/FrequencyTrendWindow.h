#pragma once
// "Průběh frekvence": the frequency input over time. Polls the frequency, period and converted
// value with the frequency window's transactions at a chosen interval, plots the frequency and
// the converted value over a chosen span with their minimum, maximum and mean, and saves the
// samples as CSV, the plot as PNG, or records every sample to a file as it comes.

#include "trend/CsvRecorder.h"
#include "trend/Sample.h"
#include "trend/SampleStore.h"
#include "ui/live/LiveForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
namespace Ui {
class FrequencyTrendWindow;
}

namespace ui::tools {

class TrendPlot;

class FrequencyTrendWindow : public ui::live::TLiveForm {
    Q_OBJECT

public:
    // Asks for a file to write: the dialog's caption and its name filter; empty when cancelled.
    using FileChooser = std::function<QString(const QString& caption, const QString& filter)>;
    // Milliseconds of a clock.
    using Clock = std::function<int64_t()>;

    explicit FrequencyTrendWindow(QWidget* parent = nullptr);
    ~FrequencyTrendWindow() override;

    // One poll of the three values; the sample goes to the plot and to a recording.
    void Poll();
    // "Pozastavit" / "Pokračovat"
    void TogglePause();
    // "Uložit CSV…": every sample held.
    void SaveCsv();
    // "Uložit obrázek…": the plot as PNG.
    void SaveImage();
    // "Zaznamenávat do souboru…", or ends the recording under way.
    void ToggleRecording();

    // Replaces the save dialog (tests, scripts).
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Replaces the clocks a poll stamps its sample with (tests): the wall clock for the axis
    // labels and the files, a monotonic one for the order and the span shown.
    void SetClocks(Clock wall, Clock steady) {
        wallClock_ = std::move(wall);
        steadyClock_ = std::move(steady);
    }
    // Takes a sample as a poll would: to the store, the recording, the plot and the statistics.
    void AddSample(trend::Sample sample);
    // The same for many, drawn once at the end (benchmarks fill the window with it).
    void AddSamples(std::vector<trend::Sample> samples);

    const trend::SampleStore& Samples() const { return samples_; }
    const TrendPlot& Plot() const { return *plot_; }
    bool Paused() const { return paused_; }
    bool Recording() const { return recorder_.IsOpen(); }

    // Escape, the close box and "Zavřít" end here: no poll after the close, the recording closed.
    void done(int result) override;

protected:
    void FormShow() override;

private:
    // The comparator limits of DOUT0-DOUT2 from the module, drawn on the plot.
    void ReadComparators();
    void Keep(trend::Sample sample);
    void Redraw();
    void ShowStatistics();
    void StartRecording();
    void StopRecording(const QString& status);
    // A file operation's outcome, kept in view until a poll has news.
    void ShowNote(const QString& text);
    std::string DecimalSeparator() const;

    std::unique_ptr<Ui::FrequencyTrendWindow> ui_;
    std::unique_ptr<TrendPlot> plot_;
    QTimer* pollTimer_ = nullptr;
    trend::SampleStore samples_;
    trend::CsvRecorder recorder_;
    FileChooser chooseFile_;
    Clock wallClock_;
    Clock steadyClock_;
    std::optional<int64_t> wallMinusSteady_; // what the time axis adds to the monotonic times
    bool paused_ = false;
    bool noteShown_ = false;
    bool lastPollFailed_ = false;
};

} // namespace ui::tools
