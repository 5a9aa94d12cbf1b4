// The frequency trend window holding an hour of samples at its fastest interval (36 000): the
// time to take one more sample and repaint, and the memory the window adds to the main window.
//
// The main window is shown first and the process's resident memory read; then the trend window
// is made as its menu makes it (owned by the main window), shown, filled with an hour of samples
// 100 ms apart through the same path a poll takes after its transactions, and the time of each
// further sample plus the repaint it causes is taken, for the longest and the default span. The
// resident memory is read again with the window still open and full. Offscreen unless the caller
// chose a platform; no link is opened. Beside each sample's wall time its CPU time is taken: on a
// shared machine the wall time's slow tenth is mostly other work's time slices.
//
// Usage: rt417_trend_bench [--samples N]     (N timed samples per span, default 300)

#include "app/Hlavni.h"
#include "bench/Figure.h"
#include "data/SettingsFile.h"
#include "tests/support/ScratchDirectory.h"
#include "trend/TrendLimits.h"
#include "ui/tools/FrequencyTrendWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QtCore/qtestsupport_core.h>
#include <QtWidgets/qtestsupport_widgets.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kWaitLimitMs = 5000;
constexpr int64_t kIntervalMs = trend::kIntervalsMs.front();

// The resident set of this process now (VmRSS), in 10^6 bytes.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0 / 1e6; // given in kB
        }
    }
    return 0.0;
}

// CPU time of this thread, in milliseconds.
double ThreadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

trend::DecimalBytes Decimal(double value, int places) {
    const auto mantissa = static_cast<uint32_t>(std::llround(value * std::pow(10.0, places)));
    return {static_cast<uint8_t>(mantissa), static_cast<uint8_t>(mantissa >> 8),
            static_cast<uint8_t>((mantissa >> 16) & 0x7F), static_cast<uint8_t>(places)};
}

// A drifting frequency with some noise, as a sensor gives it; every 500th poll failed.
trend::Sample SampleAt(int64_t timeMs, int64_t n) {
    trend::Sample s;
    s.timeMs = timeMs;
    s.steadyMs = timeMs;
    if (n % 500 == 499) {
        s.message = "Modul neodpovídá.";
        return s;
    }
    const double f = 5000.0 + 800.0 * std::sin(static_cast<double>(n) / 3000.0) +
                     static_cast<double>((n * 7919) % 101) / 10.0;
    s.Set(trend::Quantity::Frequency, Decimal(f, 2));
    s.Set(trend::Quantity::Period, Decimal(1.0 / f, 7));
    s.Set(trend::Quantity::Converted, Decimal(f * 3.0 / 7.0, 2));
    return s;
}

// Repaints are few and their slow tenth is what matters: the 10th and 90th percentiles.
struct Deciles {
    double median, p10, p90, min, max;
};

Deciles DecilesOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)];
    };
    return {at(0.5), at(0.1), at(0.9), ms.front(), ms.back()};
}

// How far the p90 of a run moves: the p90s of its consecutive fifths, with their spread.
constexpr size_t kParts = 5;

bench::Spread SpreadOfP90(const std::vector<double>& ms) {
    std::vector<double> p90s;
    const size_t part = ms.size() / kParts;
    for (size_t i = 0; i < kParts; ++i) {
        const auto begin = ms.begin() + static_cast<std::ptrdiff_t>(i * part);
        p90s.push_back(
            DecilesOf(std::vector<double>(begin, begin + static_cast<std::ptrdiff_t>(part))).p90);
    }
    return bench::SpreadOf(p90s);
}

class Feeder {
public:
    explicit Feeder(ui::tools::FrequencyTrendWindow& window)
        : window_(window), next_(QDateTime::currentMSecsSinceEpoch() -
                                 static_cast<int64_t>(trend::kSampleCapacity) * kIntervalMs) {}

    void Add() {
        window_.AddSample(SampleAt(next_, n_++));
        next_ += kIntervalMs;
    }

    void Fill(size_t count) {
        std::vector<trend::Sample> samples;
        for (size_t i = 0; i < count; ++i) {
            samples.push_back(SampleAt(next_, n_++));
            next_ += kIntervalMs;
        }
        window_.AddSamples(std::move(samples));
    }

    struct Times {
        std::vector<double> total, add, events, repaint; // milliseconds, one per sample
        std::vector<double> cpu; // the thread's CPU time for the whole, which preemption spares
    };

    // One more sample and the repaint it brings, count times: the whole and its three steps.
    Times Time(int count) {
        Times t;
        using Clock = std::chrono::steady_clock;
        const auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        for (int i = 0; i < count; ++i) {
            const double cpuStart = ThreadCpuMilliseconds();
            const auto start = Clock::now();
            Add(); // statistics, decimation, the series replaced
            const auto added = Clock::now();
            QCoreApplication::processEvents(); // the chart's pending layout and scene updates
            const auto handled = Clock::now();
            window_.repaint();
            const auto painted = Clock::now();
            t.cpu.push_back(ThreadCpuMilliseconds() - cpuStart);
            t.total.push_back(ms(start, painted));
            t.add.push_back(ms(start, added));
            t.events.push_back(ms(added, handled));
            t.repaint.push_back(ms(handled, painted));
        }
        return t;
    }

private:
    ui::tools::FrequencyTrendWindow& window_;
    int64_t next_;
    int64_t n_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    int timed = 300;
    if (argc == 3 && std::strcmp(argv[1], "--samples") == 0) {
        timed = std::max(static_cast<int>(10 * kParts), std::atoi(argv[2]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const testsupport::ScratchDirectory scratch;
    QApplication application(argc, argv);
    app::TForm1 mainWindow(scratch.PathOf(data::kSettingsFileName),
                           [] { return std::make_unique<data::TData>(); });
    mainWindow.show();
    if (!QTest::qWaitForWindowExposed(&mainWindow, kWaitLimitMs)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    QTest::qWait(200);
    const double mainOnly = ResidentMegabytes();

    auto window = std::make_unique<ui::tools::FrequencyTrendWindow>(&mainWindow);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), kWaitLimitMs)) {
        std::fprintf(stderr, "the trend window was not shown\n");
        return 1;
    }
    auto* span = window->findChild<QComboBox*>(QStringLiteral("spanBox"));
    span->setCurrentIndex(static_cast<int>(trend::kSpansMs.size()) - 1); // 1 h
    Feeder feeder(*window);
    feeder.Fill(trend::kSampleCapacity);
    std::printf("platform %s; %zu samples held (%lld ms apart), plot %dx%d px\n",
                qPrintable(QGuiApplication::platformName()), window->Samples().Size(),
                static_cast<long long>(kIntervalMs), window->width(), window->height());

    const auto report = [](const char* what, const Feeder::Times& t) {
        const Deciles s = DecilesOf(t.total);
        std::printf("  %-36s median %.3f ms  p10 %.3f  p90 %.3f  min %.3f  max %.3f\n", what,
                    s.median, s.p10, s.p90, s.min, s.max);
        std::printf("  %-36s medians: add %.3f ms, pending events %.3f ms, repaint %.3f ms\n", "",
                    DecilesOf(t.add).median, DecilesOf(t.events).median,
                    DecilesOf(t.repaint).median);
        const bench::Spread p90 = SpreadOfP90(t.total);
        std::printf("  %-36s p90 of each fifth: median %.3f ms (quartiles %.3f-%.3f, range "
                    "%.3f-%.3f)\n",
                    "", p90.median, p90.p25, p90.p75, p90.min, p90.max);
        const Deciles cpu = DecilesOf(t.cpu);
        std::printf("  %-36s CPU time: median %.3f ms  p90 %.3f  max %.3f\n", "", cpu.median,
                    cpu.p90, cpu.max);
        return std::make_tuple(s, p90, cpu);
    };
    const auto [hour, hourP90, hourCpu] =
        report("add a sample + repaint, span 1 h", feeder.Time(timed));
    span->setCurrentIndex(static_cast<int>(trend::kDefaultSpan));
    const auto [tenMinutes, tenMinutesP90, tenMinutesCpu] =
        report("add a sample + repaint, span 10 min", feeder.Time(timed));
    span->setCurrentIndex(static_cast<int>(trend::kSpansMs.size()) - 1);
    feeder.Time(10);

    const double withWindow = ResidentMegabytes();
    std::printf("resident memory: main window %.1f MB, with the full trend window %.1f MB\n",
                mainOnly, withWindow);
    window->close();
    window.reset();
    mainWindow.close();

    bench::PrintFigure("trend_add_repaint_1h_median_ms", hour.median, "ms");
    // The p90 of the whole run, with the quartiles of its fifths' p90s as its spread.
    bench::PrintFigure("trend_add_repaint_1h_p90_ms", hour.p90, "ms");
    bench::PrintFigure("trend_add_repaint_1h_p90_ms_p25", hourP90.p25, "ms");
    bench::PrintFigure("trend_add_repaint_1h_p90_ms_p75", hourP90.p75, "ms");
    bench::PrintFigure("trend_add_repaint_10min_median_ms", tenMinutes.median, "ms");
    bench::PrintFigure("trend_add_repaint_10min_p90_ms", tenMinutes.p90, "ms");
    bench::PrintFigure("trend_add_repaint_10min_p90_ms_p25", tenMinutesP90.p25, "ms");
    bench::PrintFigure("trend_add_repaint_10min_p90_ms_p75", tenMinutesP90.p75, "ms");
    // What a loaded machine's preemption leaves out: the same in the thread's CPU time.
    bench::PrintFigure("trend_add_repaint_1h_cpu_p90_ms", hourCpu.p90, "ms");
    bench::PrintFigure("trend_add_repaint_10min_cpu_p90_ms", tenMinutesCpu.p90, "ms");
    bench::PrintFigure("trend_window_memory_mb", withWindow - mainOnly, "MB");
    return 0;
}
