// How long the tool takes from being started to its main window on the screen and, closed at
// once, to its end, offscreen. The harness is run --runs times (20 by default) after one run
// that is not counted, the tool and the bare window three times as often, each in a fresh
// process; median and p90 are reported.
//
//   harness  this program started again with --sample: the tool's application and main window
//            as its main() makes them, each step timed from inside (StartupSample)
//   tool     the unchanged program rt417, copied with a settings file into a scratch folder,
//            with CloseWhenShown preloaded so that it closes its own main window once shown
//   bare     the floor: a bare Qt Widgets main window with a menu and a status bar
//            (rt417_bare_qt_window), closed the same way, run in turn with the tool
//
// The tool and the bare window run in --runs pairs, a pair being three runs of each, one after
// the other in turn, the order turning every pair. Each pair gives the ratios of the medians of
// its runs' times to the main window shown and of their peak resident memory; the figures are
// the medians of those ratios with their quartiles. A process's start-up varies by a tenth from
// one run to the next on a virtual machine; three runs a side make a pair's ratio steadier than
// one would, so that the quartiles show the figure's spread rather than one run's.
//
// Usage: rt417_startup_bench [--runs N]

#include "bench/ChildProcess.h"
#include "bench/Figure.h"
#include "bench/LoopbackRecord.h"
#include "bench/StartupSample.h"
#include "data/ProgramData.h"
#include "data/SettingsFile.h"
#include "tests/support/ScratchDirectory.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A run that has not ended by then has hung.
constexpr auto kRunLimit = 20s;
constexpr const char* kOffscreen = "QT_QPA_PLATFORM=offscreen";
constexpr long kRunsPerPair = 3;

// The "<STEP> <ns>" lines among what a run wrote (the platform's own messages come between).
std::map<std::string, int64_t> ParseSteps(const std::string& output) {
    std::map<std::string, int64_t> steps;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        char step[32];
        long long ns = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%31[A-Z] %lld %c", step, &ns, &rest) == 2) {
            steps[step] = ns;
        }
    }
    return steps;
}

// A step a run reports, and what has happened by then.
struct Step {
    const char* name;
    const char* label;
};
const Step kStart{"START", ""};
const Step kShown{"SHOWN", "main window shown (painted)"};
const Step kExit{"EXIT", "process ended"};

// Milliseconds from one step to the next, per run, in the order the steps happen.
class Series {
public:
    explicit Series(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // Takes one run: its start, the steps it wrote, its end. False when a step is missing.
    bool Add(const bench::ChildRun& run) {
        std::map<std::string, int64_t> times = ParseSteps(run.output);
        times[kStart.name] = run.startNs;
        times[kExit.name] = run.endNs;
        for (const Step& step : steps_) {
            if (times.count(step.name) == 0) {
                return false;
            }
        }
        for (size_t i = 1; i < steps_.size(); ++i) {
            const int64_t ns = times[steps_[i].name] - times[steps_[i - 1].name];
            milliseconds_[steps_[i].name].push_back(static_cast<double>(ns) / 1e6);
        }
        shown_.push_back(static_cast<double>(times[kShown.name] - run.startNs) / 1e6);
        whole_.push_back(static_cast<double>(run.endNs - run.startNs) / 1e6);
        return true;
    }

    // Milliseconds from start to the main window shown of the run last added.
    double LastShownMs() const { return shown_.back(); }

    void Print(const char* title, const std::string& figureKey) const {
        std::printf("%s, %zu runs, milliseconds:\n  %-40s %8s %8s\n", title, whole_.size(),
                    "step (time since the step before)", "median", "p90");
        for (size_t i = 1; i < steps_.size(); ++i) {
            PrintRow(steps_[i].label, bench::Summarise(milliseconds_.at(steps_[i].name)));
        }
        const bench::SampleSummary shown = bench::Summarise(shown_);
        const bench::SampleSummary whole = bench::Summarise(whole_);
        PrintRow("total: start to main window shown", shown);
        PrintRow("total: start to end (shown, closed)", whole);
        bench::PrintFigure(figureKey + "_shown_median_s", shown.median / 1e3, "s");
        bench::PrintFigure(figureKey + "_median_s", whole.median / 1e3, "s");
        bench::PrintFigure(figureKey + "_p90_s", whole.p90 / 1e3, "s");
    }

private:
    static void PrintRow(const char* what, const bench::SampleSummary& summary) {
        std::printf("  %-40s %8.1f %8.1f\n", what, summary.median, summary.p90);
    }

    std::vector<Step> steps_;
    std::map<std::string, std::vector<double>> milliseconds_;
    std::vector<double> shown_;
    std::vector<double> whole_;
};

bool WriteSettingsFile(const std::filesystem::path& folder) {
    data::TData data;
    data::SetDefaults(&data);
    bench::PointAtLoopback(data, 5000);
    return data::SaveSettings(&data, (folder / data::kSettingsFileName).string());
}

// One way of starting the tool: the program, its arguments and environment, and the settings
// file it loads and saves.
struct Way {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::filesystem::path settingsFile;
};

// True when the file has been written since it had the given time.
bool Rewritten(const std::filesystem::path& file, std::filesystem::file_time_type before) {
    std::error_code error;
    const auto after = std::filesystem::last_write_time(file, error);
    return !error && after != before;
}

// One run of a way, checked: it must end by itself with exit code 0 and report every step, and
// the tool must have saved its settings (only the main window's own close does that).
bool RunOnce(const Way& way, bool counted, Series& series, bench::ChildRun& run) {
    std::error_code error;
    const auto before = std::filesystem::last_write_time(way.settingsFile, error);
    run = bench::RunChild(way.program, way.args, way.environment, kRunLimit);
    const char* failure = !run.Succeeded() ? "failed"
                          : !way.settingsFile.empty() && !Rewritten(way.settingsFile, before)
                              ? "saved no settings"
                          : counted && !series.Add(run) ? "did not report every step"
                                                        : nullptr;
    if (failure != nullptr) {
        std::fprintf(stderr, "%s: %s (exit code %d) %s; its output:\n%s\n", way.program.c_str(),
                     failure, run.exitCode, run.error.c_str(), run.output.c_str());
        return false;
    }
    return true;
}

// Runs one way runs + 1 times and keeps all but the first; false on any failure.
bool Measure(const Way& way, long runs, Series& series) {
    for (long i = 0; i <= runs; ++i) {
        bench::ChildRun run;
        if (!RunOnce(way, i > 0, series, run)) {
            return false;
        }
    }
    return true;
}

bool MeasureHarness(long runs, const testsupport::ScratchDirectory& scratch) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string settings = scratch.PathOf(data::kSettingsFileName);
    Series series({kStart,
                   {"MAIN", "loaded, main() entered"},
                   {"APPLICATION", "QApplication made"},
                   {"CREATED", "TForm1 made, settings loaded"},
                   kShown,
                   {"CLOSED", "closed, settings saved"},
                   kExit});
    if (!Measure({self, {self, "--sample", settings}, {kOffscreen}, settings}, runs, series)) {
        return false;
    }
    series.Print("harness (this program, --sample)", "startup_harness");
    return true;
}

// The tool in a folder of its own, so that the settings file it saves lands there, in turn with
// the bare window.
bool MeasureToolAgainstBare(long runs, const testsupport::ScratchDirectory& scratch) {
    const std::filesystem::path tool = std::filesystem::path(scratch.Path()) / "rt417";
    std::error_code error;
    std::filesystem::copy_file(RT417_BIN_DIR "/rt417", tool, error);
    const std::filesystem::path library =
        std::filesystem::path(scratch.Path()) / "rt417-trend-window.so";
    if (!error) {
        // Beside the tool, as installed beside the drivers: found, though not loaded at start.
        std::filesystem::copy_file(RT417_BIN_DIR "/rt417-trend-window.so", library, error);
    }
    if (error) {
        std::fprintf(stderr, "cannot copy the tool into %s: %s\n", scratch.Path().c_str(),
                     error.message().c_str());
        return false;
    }
    const std::string closer = std::string("LD_PRELOAD=") + RT417_CLOSER_LIBRARY;
    const std::array<Way, 2> ways = {
        Way{tool.string(),
            {tool.string()},
            {kOffscreen, closer},
            std::filesystem::path(scratch.Path()) / data::kSettingsFileName},
        Way{RT417_BARE_QT_WINDOW, {RT417_BARE_QT_WINDOW}, {kOffscreen, closer}, {}}};
    std::array<Series, 2> series = {Series({kStart, kShown, kExit}),
                                    Series({kStart, kShown, kExit})};
    std::array<std::vector<double>, 2> peakMb;
    std::vector<double> timeRatio, memoryRatio;
    // The first pair is not counted. A pair is kRunsPerPair runs of each way, alternating, and
    // compares their medians.
    for (long pair = 0; pair <= runs; ++pair) {
        std::array<std::vector<double>, 2> shownMs, peakKb;
        for (long k = 0; k < 2 * kRunsPerPair; ++k) {
            const auto side = static_cast<size_t>((pair + k) % 2);
            bench::ChildRun run;
            if (!RunOnce(ways[side], pair > 0, series[side], run)) {
                return false;
            }
            if (pair > 0) {
                shownMs[side].push_back(series[side].LastShownMs());
                peakKb[side].push_back(static_cast<double>(run.peakRssKb));
            }
        }
        if (pair == 0) {
            continue;
        }
        std::array<double, 2> shown{}, peak{};
        for (size_t side = 0; side < 2; ++side) {
            shown[side] = bench::SpreadOf(shownMs[side]).median;
            peak[side] = bench::SpreadOf(peakKb[side]).median;
            peakMb[side].push_back(peak[side] / 1024.0);
        }
        timeRatio.push_back(shown[0] / shown[1]);
        memoryRatio.push_back(peak[0] / peak[1]);
    }
    series[0].Print("tool (rt417, closed by the preloaded CloseWhenShown)", "startup_tool");
    series[1].Print("bare Qt Widgets window (menu, status bar), closed the same way",
                    "startup_bare_qt");
    std::printf("peak resident memory, MiB:\n");
    bench::PrintSpread("  tool", bench::SpreadOf(peakMb[0]), "MiB");
    bench::PrintSpread("  bare Qt window", bench::SpreadOf(peakMb[1]), "MiB");
    std::printf("ratios of the pairs, tool / bare Qt window:\n");
    bench::PrintSpread("  start to main window shown", bench::SpreadOf(timeRatio), "x");
    bench::PrintSpread("  peak resident memory", bench::SpreadOf(memoryRatio), "x");
    const bool time = bench::ReportOverFloor("startup_over_bare_qt", bench::SpreadOf(timeRatio));
    const bool memory =
        bench::ReportOverFloor("startup_memory_over_bare_qt", bench::SpreadOf(memoryRatio));
    return time && memory;
}

int Usage() {
    std::fprintf(stderr, "usage: rt417_startup_bench [--runs N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--sample") == 0) {
        return bench::RunStartupSample(argv[0], argv[2]);
    }
    long runs = 20;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
        char* end = nullptr;
        runs = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || runs < 1 || runs > 10000) {
            return Usage();
        }
    } else if (argc != 1) {
        return Usage();
    }
    const testsupport::ScratchDirectory harnessFolder;
    const testsupport::ScratchDirectory toolFolder;
    if (!WriteSettingsFile(harnessFolder.Path()) || !WriteSettingsFile(toolFolder.Path())) {
        std::fprintf(stderr, "cannot write the settings files\n");
        return 1;
    }
    const bool harness = MeasureHarness(runs, harnessFolder);
    const bool tool = MeasureToolAgainstBare(runs, toolFolder);
    return harness && tool ? 0 : 1;
}
