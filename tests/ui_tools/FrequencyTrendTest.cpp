// The frequency trend window through the real LKN1418 driver over UDP on 127.0.0.1 to the
// simulator, with the frequency pinned.

#include "tests/support/DriverLink.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/WindowText.h"
#include "trend/CsvFormat.h"
#include "ui/live/OkamFrek.h"
#include "ui/tools/FrequencyTrendWindow.h"
#include "ui/tools/TrendPlot.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QValueAxis>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using trend::Quantity;
using ui::tools::FrequencyTrendWindow;

// Checks the window that polls a module, plots its frequency and converted value, keeps the
// samples and saves them. The fixture pins the frequency, sets the factors 7 and 3 and opens the
// window over a live link, so the expected readings are known: 1234.5 Hz and 1234.5 * 7 / 3 =
// 2880.5. Tests mostly poll by hand, and run the event loop where the window's timer itself is
// under test. Failures are made by having the simulator drop requests, and the results are read
// from the samples, the plot, the status line and the saved files.
constexpr double kFrequency = 1234.5;

// Found by its object name, which the window must keep; callers use the pointer without testing it
// for null.
QTimer* PollTimer(const FrequencyTrendWindow& window) {
    return window.findChild<QTimer*>(QStringLiteral("pollTimer"));
}

class FrequencyTrend : public ::testing::Test {
protected:
    // The order matters: the simulator and the driver must work before the link is connected, and
    // the registers are set before the window opens, because opening already reads from the
    // module.
    void SetUp() override {
        ASSERT_TRUE(module.Ok()) << module.Error();
        ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkLan, link.InitResult());
        ASSERT_TRUE(link.Connect(toolLink)); // the module at the simulator's factory address
        module->PinFrequency(kFrequency);
        module->SetRegister(2, 7); // K1 = 7
        module->SetRegister(5, 3); // K2 = 3
        // Stands in for the file dialog. The lambda reads the member at the time of the call, so a
        // test sets the path just before it clicks a save or record button.
        window.SetFileChooser([this](const QString&, const QString&) { return chosen; });
        testsupport::Open(window, toolLink);
        // The shortest span, whose buckets are narrower than the pause between polls, so each
        // poll is a point of its own.
        window.findChild<QComboBox*>("intervalBox")->setCurrentIndex(0);
        window.findChild<QComboBox*>("spanBox")->setCurrentIndex(0);
    }

    // The status line puts a space before its messages, so the expected text has one too.
    QString OkText() const {
        return QLatin1Char(' ') + QString::fromStdString(links::MessageText(data::kLinkLan, 0));
    }

    // A poll, after enough time for it to fall into a bucket of the plot of its own.
    void Poll() {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        window.Poll();
    }

    // With everyNth at 1 each request is dropped and a poll runs into a timeout. Passing false
    // installs a fresh set of options, which takes the fault away again.
    void FailEveryRequest(bool fail) {
        sim::FaultOptions faults;
        if (fail) {
            faults.drop.everyNth = 1;
        }
        module->SetFaults(faults);
    }

    QPushButton* Button(const char* name) { return window.findChild<QPushButton*>(name); }

    // Members are destroyed in reverse order, so the window goes before the session, the data, the
    // link and the simulator it works with. Keep the window declared after them.
    fixtures::RunningSimulator module;
    testsupport::DriverLink link{data::kLinkLan, module};
    data::TData data;
    links::RecordSession toolLink{data};
    FrequencyTrendWindow window;
    testsupport::ScratchDirectory dir;
    QString chosen;
};

TEST_F(FrequencyTrend, SeriesReceiveTheSimulatorsValuesAsTheFrequencyWindowShowsThem) {
    for (int i = 0; i < 3; ++i) {
        Poll();
        ASSERT_EQ(window.StatusText(), OkText());
    }
    ASSERT_EQ(window.Samples().Size(), 3u);

    const auto& frequency = window.Plot().Line(Quantity::Frequency);
    // One run means an unbroken line: no failed poll has split it.
    EXPECT_EQ(frequency.RunCount(), 1);
    ASSERT_EQ(frequency.Points().size(), 3);
    const double converted = window.Samples().Newest().Value(Quantity::Converted);
    // Multiplied first and divided after, as here: 1234.5 * 7 = 8641.5, and a third of that is
    // 2880.5.
    EXPECT_DOUBLE_EQ(converted, kFrequency * 7 / 3);
    for (const QPointF& p : frequency.Points()) {
        EXPECT_DOUBLE_EQ(p.y(), kFrequency);
    }
    for (const QPointF& p : window.Plot().Line(Quantity::Converted).Points()) {
        EXPECT_DOUBLE_EQ(p.y(), converted);
    }

    // Minimum, maximum and mean read as the frequency window's panels do.
    ui::live::TForm3 reference;
    testsupport::Open(reference, toolLink);
    // One tick by hand is enough. The frequency is pinned, so the minimum, maximum and mean must
    // all equal this single reading.
    reference.Timer1Timer();
    ASSERT_EQ(reference.StatusText(), OkText());
    // Makes sure the panel holds a number with a decimal comma, so that the comparisons below
    // cannot pass on two empty texts.
    EXPECT_THAT(testsupport::TextOf(reference, "Panel1").toStdString(), ::testing::HasSubstr(","));
    for (const char* panel : {"frequencyMinimum", "frequencyMaximum", "frequencyMean"}) {
        EXPECT_EQ(testsupport::TextOf(window, panel), testsupport::TextOf(reference, "Panel1"))
            << panel;
    }
    for (const char* panel : {"convertedMinimum", "convertedMaximum", "convertedMean"}) {
        EXPECT_EQ(testsupport::TextOf(window, panel), testsupport::TextOf(reference, "Panel3"))
            << panel;
    }
}

TEST_F(FrequencyTrend, AFailedPollLeavesAGapAndAStatusAndPollingGoesOn) {
    Poll();
    Poll();
    FailEveryRequest(true);
    Poll();
    const trend::Sample& failed = window.Samples().Newest();
    ASSERT_TRUE(failed.Failed());
    EXPECT_FALSE(failed.Has(Quantity::Frequency));
    EXPECT_EQ(window.StatusText(), QLatin1Char(' ') + QString::fromStdString(failed.message));
    EXPECT_NE(window.StatusText(), OkText());
    EXPECT_TRUE(PollTimer(window)->isActive());

    FailEveryRequest(false);
    Poll();
    Poll();
    EXPECT_EQ(window.StatusText(), OkText());
    // Two good polls, one failed and two good make five samples, but only four points. The failed
    // one splits the line into two runs of two.
    EXPECT_EQ(window.Samples().Size(), 5u);
    for (Quantity q : {Quantity::Frequency, Quantity::Converted}) {
        const auto& line = window.Plot().Line(q);
        EXPECT_EQ(line.RunCount(), 2);
        EXPECT_EQ(line.Points().size(), 4);
    }
}

// The wall clock set back or forward by ten minutes in the middle of a minute's polls: the plot
// and its statistics still hold the last minute's ten polls in the order they were made, the
// samples keep the wall clock's times for the files, and the time axis reads the wall clock now.
TEST_F(FrequencyTrend, SettingTheWallClockMovesNeitherTheOrderNorTheSpanShown) {
    for (const int64_t set : {-600'000, 600'000}) {
        SCOPED_TRACE(set);
        // A window of its own for each direction, so the samples of the first pass do not mix with
        // the second.
        FrequencyTrendWindow trend;
        testsupport::Open(trend, toolLink);
        trend.findChild<QComboBox*>("spanBox")->setCurrentIndex(0); // one minute
        int64_t wall = 1'765'000'000'000;
        int64_t steady = 42'000;
        // The two clocks start at unrelated values and are advanced together by the loop; only the
        // wall clock takes the jump.
        trend.SetClocks([&wall] { return wall; }, [&steady] { return steady; });
        std::vector<int64_t> stamped;
        for (int poll = 0; poll < 10; ++poll) {
            // The jump falls between the fifth and the sixth poll. Set back, the wall clock reads
            // 4000 ms past its start at the fifth poll and 595000 ms before it at the sixth.
            if (poll == 5) {
                wall += set;
            }
            trend.Poll();
            ASSERT_EQ(trend.StatusText(), OkText());
            stamped.push_back(wall);
            wall += 1000;
            steady += 1000;
        }
        for (size_t i = 0; i < stamped.size(); ++i) {
            EXPECT_EQ(trend.Samples()[i].timeMs, stamped[i]) << i;
        }
        const QList<QPointF> points = trend.Plot().Line(Quantity::Frequency).Points();
        ASSERT_EQ(points.size(), 10);
        EXPECT_TRUE(
            std::is_sorted(points.begin(), points.end(),
                           [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
        // The newest point at the wall clock's time of the newest poll, the others a second apart.
        EXPECT_DOUBLE_EQ(points.back().x(), static_cast<double>(stamped.back()));
        // Ten polls a second apart have nine gaps. Had the points been placed by their wall clock
        // times, the jump of 600000 ms would show in this difference.
        EXPECT_DOUBLE_EQ(points.back().x() - points.front().x(), 9000.0);
        const QCategoryAxis& axis = trend.Plot().TimeAxis();
        EXPECT_EQ(axis.max() - axis.min(), 60'000.0);
        EXPECT_LE(axis.min(), points.front().x());
        EXPECT_GE(axis.max(), points.back().x());
        trend.close();
    }
}

// Skipping empty parts drops the piece after the last line end, so the size is the header plus the
// rows.
QStringList Lines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(FrequencyTrend, SavedCsvHoldsEveryPollWithFailuresAsEmptyFieldsAndTheMessage) {
    Poll();
    FailEveryRequest(true);
    Poll();
    FailEveryRequest(false);
    Poll();

    chosen = QString::fromStdString(dir.PathOf("prubeh.csv"));
    Button("saveCsvButton")->click();
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Data uložena do souboru %1.").arg(chosen));

    const QStringList lines = Lines(dir.Read("prubeh.csv"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString::fromUtf8("Čas;Frekvence [Hz];Perioda [s];Přepočet;Chyba"));
    const QString message = QString::fromStdString(window.Samples()[1].message);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const QStringList fields = lines[row].split(QLatin1Char(';'));
        ASSERT_EQ(fields.size(), 5);
        EXPECT_THAT(fields[0].toStdString(),
                    ::testing::MatchesRegex(
                        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"
                        "[-+][0-9]{2}:[0-9]{2}"));
        if (row == 2) {
            EXPECT_EQ(fields.mid(1, 3), QStringList({"", "", ""}));
            EXPECT_EQ(fields[4], message);
            EXPECT_FALSE(message.isEmpty());
        } else {
            // With a pinned frequency each good row equals the minimum panel, so the panel's text
            // serves as the expected field.
            EXPECT_EQ(fields[1], testsupport::TextOf(window, "frequencyMinimum"));
            // The period is 1 / 1234.5, about 0.00081 s, hence three zeros after the comma.
            EXPECT_TRUE(fields[2].startsWith(QStringLiteral("0,000")));
            EXPECT_EQ(fields[3], testsupport::TextOf(window, "convertedMinimum"));
            EXPECT_EQ(fields[4], QString());
        }
    }

    // A save that fails says why and keeps the polls' status away until a poll has news.
    chosen = QString::fromStdString(dir.PathOf("chybi/prubeh.csv"));
    // The folder chybi was never created in the scratch directory, so the file cannot be opened.
    Button("saveCsvButton")->click();
    EXPECT_THAT(window.StatusText().toStdString(), ::testing::StartsWith(" Soubor "));
}

TEST_F(FrequencyTrend, RecordingAppendsEachSampleAsItComes) {
    chosen = QString::fromStdString(dir.PathOf("zaznam.csv"));
    Button("recordButton")->click();
    ASSERT_TRUE(window.Recording());
    EXPECT_EQ(Button("recordButton")->text(), QString::fromUtf8("Ukončit &záznam"));
    // The file is read while recording is still on, so the header and each row must reach the disk
    // at once and not wait for the end.
    EXPECT_EQ(Lines(dir.Read("zaznam.csv")).size(), 1); // the header

    Poll();
    EXPECT_EQ(Lines(dir.Read("zaznam.csv")).size(), 2);
    FailEveryRequest(true);
    Poll();
    const QStringList lines = Lines(dir.Read("zaznam.csv"));
    ASSERT_EQ(lines.size(), 3);
    // The row is trimmed because Lines has already cut off the line end. A failed poll is recorded
    // as well, as a row of its own.
    EXPECT_TRUE(lines[2].endsWith(
        QString::fromStdString(trend::CsvRow(window.Samples().Newest(), trend::CsvStyleFor(",")))
            .trimmed()));

    Button("recordButton")->click();
    EXPECT_FALSE(window.Recording());
    EXPECT_EQ(Button("recordButton")->text(), QString::fromUtf8("&Zaznamenávat do souboru…"));
    // A poll after recording has ended must leave the file at its header and two rows.
    Poll();
    EXPECT_EQ(Lines(dir.Read("zaznam.csv")).size(), 3);
}

TEST_F(FrequencyTrend, PausingStopsPolling) {
    auto* pause = Button("pauseButton");
    EXPECT_TRUE(PollTimer(window)->isActive());
    pause->click();
    EXPECT_TRUE(window.Paused());
    EXPECT_FALSE(PollTimer(window)->isActive());
    EXPECT_EQ(pause->text(), QString::fromUtf8("&Pokračovat"));

    // Taken after the pause, so anything the module answers from here on would be a poll that
    // should not have happened.
    const uint64_t answered = module->Counters().answered;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) { // four intervals of 100 ms
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(module->Counters().answered, answered);
    EXPECT_TRUE(window.Samples().Empty());

    pause->click();
    EXPECT_EQ(pause->text(), QString::fromUtf8("&Pozastavit"));
    clock.restart();
    // Ends at the first sample; the five seconds only bound the wait if the timer never starts
    // again.
    while (window.Samples().Empty() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(window.Samples().Size(), 1u);
    // One poll costs three answered requests. A change in what a poll reads changes this number.
    EXPECT_EQ(module->Counters().answered, answered + 3);
}

TEST_F(FrequencyTrend, SavedImageIsAPngOfThePlot) {
    Poll();
    chosen = QString::fromStdString(dir.PathOf("prubeh.png"));
    Button("saveImageButton")->click();
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Obrázek uložen do souboru %1.").arg(chosen));
    QImage image;
    // Naming the format makes the load fail if the file holds anything but a PNG, whatever its
    // extension.
    ASSERT_TRUE(image.load(chosen, "PNG"));
    EXPECT_GT(image.width(), 300);

    // The note stays through a poll that went as the one before, and gives way to news.
    Poll();
    EXPECT_THAT(window.StatusText().toStdString(), ::testing::StartsWith(" Obrázek"));
    FailEveryRequest(true);
    Poll();
    EXPECT_NE(window.StatusText(), OkText());
    EXPECT_THAT(window.StatusText().toStdString(), ::testing::Not(::testing::StartsWith(" Obr")));
}

TEST_F(FrequencyTrend, WithoutALinkNothingIsSentAndTheStatusSaysSo) {
    const uint64_t answered = module->Counters().answered; // the limits read at opening
    // The session was built on this same data, so clearing the flag takes the link away from a
    // window that is already open.
    data.Connected = false;
    window.Poll();
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Připojení k modulu není inicializováno."));
    // A poll without a link is not a failed sample: nothing is added, and the plot gets no gap.
    EXPECT_TRUE(window.Samples().Empty());
    EXPECT_TRUE(PollTimer(window)->isActive());
    EXPECT_EQ(module->Counters().answered, answered);

    // Opened while the flag is still clear, so even the reading of the limits at opening sends
    // nothing.
    FrequencyTrendWindow unlinked;
    testsupport::Open(unlinked, toolLink);
    EXPECT_TRUE(unlinked.Plot().LimitLines().empty());
    EXPECT_EQ(module->Counters().answered, answered);

    // This window was never handed a session at all. Its poll does nothing, and the status stays
    // empty instead of reporting a missing link.
    FrequencyTrendWindow detached;
    detached.show();
    detached.Poll();
    EXPECT_EQ(detached.StatusText(), QString());
}

// Stores a limit (24 bits, low byte first) into the module's three registers from first on.
void SetLimit(fixtures::RunningSimulator& module, uint8_t first, uint32_t limit) {
    for (uint8_t byte = 0; byte < 3; ++byte) {
        // For 3000, which is 0x0BB8, the three registers from first on receive 184, 11 and 0. The
        // cast keeps the lowest eight bits of each shift, so anything above 24 bits is lost.
        module->SetRegister(static_cast<uint8_t>(first + byte),
                            static_cast<uint8_t>(limit >> (8 * byte)));
    }
}

// The limit lines' values and legend names, in order.
std::vector<std::pair<double, QString>> LimitsOf(const FrequencyTrendWindow& window) {
    std::vector<std::pair<double, QString>> limits;
    for (const QLineSeries* line : window.Plot().LimitLines()) {
        // A limit is a level line: two points of equal height, which lets the first point's y
        // stand for the whole line.
        EXPECT_EQ(line->count(), 2);
        EXPECT_EQ(line->at(0).y(), line->at(1).y());
        limits.emplace_back(line->at(0).y(), line->name());
    }
    return limits;
}

TEST_F(FrequencyTrend, ComparatorLimitsReadAtOpeningAreLinesOnTheConvertedAxis) {
    // DOUT0 and DOUT2 are comparators; DOUT1 is a plain output whose limits do nothing.
    module->SetRegister(8, 1);
    // The outputs' registers lie eight apart: the mode at 8, 16 and 24, deactivation from 10, 18
    // and 26, activation from 13, 21 and 29.
    SetLimit(module, 13, 3000); // activation
    SetLimit(module, 10, 2500); // deactivation
    module->SetRegister(16, 0);
    SetLimit(module, 21, 7777);
    SetLimit(module, 18, 7000);
    module->SetRegister(24, 1);
    SetLimit(module, 29, 100);
    // Far above the other limits, so the axis has to stretch from 100 to here to hold them all.
    SetLimit(module, 26, 8388607);

    // Limits are read when a window opens. The fixture's own window opened before these registers
    // were set, so a new one is needed.
    FrequencyTrendWindow fresh;
    testsupport::Open(fresh, toolLink);
    EXPECT_EQ(fresh.StatusText(), QString::fromUtf8(" Konfigurace přečtena."));
    const QString dout0 = QStringLiteral("Meze DOUT0"), dout2 = QStringLiteral("Meze DOUT2");
    // Activation comes before deactivation within an output, and the outputs follow in order.
    // DOUT1's 7777 and 7000 must be absent, as its mode is 0.
    EXPECT_EQ(LimitsOf(fresh), (std::vector<std::pair<double, QString>>{
                                   {3000, dout0}, {2500, dout0}, {100, dout2}, {8388607, dout2}}));
    for (QLineSeries* line : fresh.Plot().LimitLines()) {
        const auto axes = line->attachedAxes();
        EXPECT_TRUE(std::any_of(axes.begin(), axes.end(), [](const QAbstractAxis* axis) {
            return axis->alignment() == Qt::AlignRight;
        })) << "on the converted value's axis";
    }
    // The converted value's axis spans the limits and the value (about 2880,5) between them.
    fresh.Poll();
    const QValueAxis& axis = fresh.Plot().ConvertedAxis();
    EXPECT_LE(axis.min(), 100.0);
    EXPECT_GE(axis.max(), 8388607.0);
    // On round ticks: 1, 2 or 5 times a power of ten apart, both ends on a tick.
    const double step = (axis.max() - axis.min()) / (axis.tickCount() - 1);
    // The power of ten at or below the step: for a step of 2000000 the logarithm is about 6.3, the
    // power 1000000 and the quotient 2. The small addend keeps rounding in log10 from dropping an
    // exact power of ten to the one below.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_THAT(std::vector<double>({1.0, 2.0, 5.0}),
                ::testing::Contains(::testing::DoubleNear(step / power, 1e-9)));
    // The remainder is measured to the nearest multiple, so a minimum a hair below a tick also
    // gives almost zero. The maximum lies a whole number of steps higher and so is on a tick too.
    EXPECT_NEAR(std::remainder(axis.min(), step), 0.0, step * 1e-9);
}

TEST_F(FrequencyTrend, ALimitReadThatFailsLeavesNoLinesAndPollingGoesOn) {
    module->SetRegister(8, 1);
    // Set before the window opens, so it is the reading of the limits that fails and not a poll.
    FailEveryRequest(true);
    FrequencyTrendWindow fresh;
    testsupport::Open(fresh, toolLink);
    EXPECT_THAT(fresh.StatusText().toStdString(),
                ::testing::StartsWith(" Meze komparace nepřečteny: "));
    EXPECT_TRUE(fresh.Plot().LimitLines().empty());
    FailEveryRequest(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // a late answer is discarded
    fresh.Poll();
    EXPECT_EQ(fresh.Samples().Size(), 1u);
    EXPECT_FALSE(fresh.Samples().Newest().Failed());
    EXPECT_TRUE(PollTimer(fresh)->isActive());
}

// The texts the chart draws: axis labels and titles, legend entries.
QStringList ChartTexts(const QWidget& window) {
    QStringList texts;
    const auto* view = window.findChild<QChartView*>("chartView");
    for (QGraphicsItem* item : view->scene()->items()) {
        // The cast gives null for items of other kinds, and hidden texts are passed over because
        // nobody sees them in the chart.
        if (const auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            if (text->isVisible()) {
                texts << text->toPlainText();
            }
        }
    }
    return texts;
}

TEST_F(FrequencyTrend, AxisLabelsFollowTheLocaleWithoutDigitGrouping) {
    // Values in the thousands (1234,5 Hz and about 2880,5), where grouping would show.
    Poll();
    Poll();
    // Lets the chart bring its labels up to date with the new points before their texts are read.
    QApplication::processEvents();
    const QString point = QLocale::system().decimalPoint();
    // The expected texts depend on a decimal comma, so a run under another locale stops here with
    // a clear reason.
    ASSERT_EQ(point, QStringLiteral(","));
    const QRegularExpression number(QStringLiteral("^-?[0-9]"));
    // Digits with at most one decimal part: 3000 and 2880,5 match, while a thousand written with a
    // space or a point as separator and a comma after it does not.
    const QRegularExpression plain(
        QStringLiteral("^-?[0-9]+(%1[0-9]+)?$").arg(QRegularExpression::escape(point)));
    int numbers = 0;
    for (const QString& text : ChartTexts(window)) {
        if (!number.match(text).hasMatch() || text.contains(QLatin1Char(':'))) {
            continue; // a title or a time
        }
        ++numbers;
        EXPECT_TRUE(plain.match(text).hasMatch()) << text.toStdString();
    }
    // Without a minimum count the loop would also pass if no label had been found.
    EXPECT_GE(numbers, 12); // both value axes
}

// The chart's theme and how light its lines are in a window opened in a colour scheme.
struct ChartLooks {
    QChart::ChartTheme theme = QChart::ChartThemeLight;
    // Filled with the lightness of the label colour on the first vertical axis, from 0 for black
    // to 255 for white.
    int frequencyLine = 0;
};

ChartLooks ChartLooksIn(const QPalette& palette) {
    const QPalette kept = QApplication::palette();
    // The palette is in force only while the window is constructed, and is put back at once so
    // that later windows in the process are not affected.
    QApplication::setPalette(palette);
    FrequencyTrendWindow window;
    QApplication::setPalette(kept);
    const QChart& chart = window.Plot().Chart();
    // The cast is unchecked and relies on the first vertical axis being a value axis.
    const auto* axis = static_cast<const QValueAxis*>(chart.axes(Qt::Vertical).at(0));
    return {chart.theme(), axis->labelsColor().lightness()};
}

// Needs no module, so it stands outside the fixture. Each palette is derived from one grey, and
// the margin of 40 asks for a plain difference, not one of rounding.
TEST(FrequencyTrendScheme, TheChartFollowsADarkColourSchemeWithLighterLines) {
    const ChartLooks light = ChartLooksIn(QPalette(QColor(0xef, 0xef, 0xef)));
    const ChartLooks dark = ChartLooksIn(QPalette(QColor(0x30, 0x30, 0x30)));
    EXPECT_EQ(light.theme, QChart::ChartThemeLight);
    EXPECT_EQ(dark.theme, QChart::ChartThemeDark);
    EXPECT_GT(dark.frequencyLine, light.frequencyLine + 40);
}

TEST_F(FrequencyTrend, ToolConventions) {
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Průběh frekvence"));
    // Equal limits mean a fixed size, which must still be wide enough for the contents.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_GE(window.width(), window.sizeHint().width());
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << button->objectName().toStdString();
    }
    // The fixture chose the first interval, 100 ms; the fifth entry, index 4, is 5000 ms and must
    // reach the timer that is already running.
    EXPECT_EQ(PollTimer(window)->interval(), 100);
    window.findChild<QComboBox*>("intervalBox")->setCurrentIndex(4);
    EXPECT_EQ(PollTimer(window)->interval(), 5000);

    // Escape closes and no poll follows.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(PollTimer(window)->isActive());
}

} // namespace
