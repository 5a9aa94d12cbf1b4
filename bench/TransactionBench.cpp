// How long one module transaction takes on 127.0.0.1, against the least the sockets can do with
// the same peer and frames, and against a well-known protocol library doing the same job.
//
//   ours     one register read: ModuleTransaction -> binding -> LKN1418.DLL -> UDP -> rt417-sim
//   floor    the same request frames to the same rt417-sim over a connected UDP socket: one
//            send and one blocking recv, the answer's size and sequence number checked
//   modbus   one holding-register read of libmodbus over TCP against its own server
//
// Each peer runs in a process of its own, as a user runs it (rt417-sim; this program started
// again with --modbus-server). The runs are interleaved in rounds, the order turning every
// round; each exchange is timed, and each ratio is the median over the rounds of the ratio of
// the runs' middle exchanges, printed with its spread, so that other work on a shared machine
// falls on both sides of a ratio alike. Beside the wall time the CPU time (user and system, of
// this thread) is taken for every 20 exchanges, and a run's CPU time per exchange is the median
// of those blocks: the few exchanges that an interrupt or another process lengthens move a
// run's total, not its median. A ratio whose quartiles straddle 1.00 is reported as too noisy,
// not as a result.
//
// The rounds are shared out over several fresh processes of this program, one after the other,
// each with peers of its own: where code and data land in memory moves the ratios by about a
// hundredth from one process to the next, and a figure taken in one process would carry that.
// --cpu keeps each of them and its peers on one CPU (see CpuPinning.h).
//
// Usage: rt417_bench [--rounds R] [--exchanges N] [--processes P] [--cpu C]
//        rt417_bench --side driver|floor --exchanges N
// The second form only runs N exchanges of one side against rt417-sim, for scripts/bench to
// count their system calls under strace.

#include "bench/BareUdpClient.h"
#include "bench/ChildProcess.h"
#include "bench/CpuPinning.h"
#include "bench/Figure.h"
#include "bench/ServerProcess.h"
#include "bench/TransactionSides.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr auto kStartLimit = std::chrono::seconds(10);
// Exchanges between two readings of the thread's CPU time. The reading is a system call, so a
// block is long enough for it to add little, and short enough for a run to have many.
constexpr int kCpuBlock = 20;
constexpr int kSides = 3;
const char* const kSideNames[kSides] = {"register read via LKN1418", "bare UDP floor",
                                        "libmodbus over TCP"};

// One exchange; false when it failed, with why in error.
using Exchange = std::function<bool(std::string& error)>;

struct RunTime {
    double mean = -1.0;  // microseconds per exchange over the whole run; negative when one failed
    double median = 0.0; // microseconds of the run's middle exchange
    double cpu = 0.0;    // microseconds of CPU time (user + system) per exchange, median block
};
using Round = std::array<RunTime, kSides>;

// CPU time this thread has used, user and system, in microseconds: the thread's CPU clock, the
// scheduler's run time itself, where getrusage() splits it by sampled ticks and rounds it.
double ThreadCpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Middle(std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A run of n exchanges, each timed on its own, and its CPU time in blocks of cpuBlock (none
// when 0, so that a run counted under strace makes no call of its own).
RunTime TimedRun(const Exchange& exchange, int n, int cpuBlock, std::vector<double>& each,
                 std::string& error) {
    using Clock = std::chrono::steady_clock;
    each.resize(static_cast<std::size_t>(n));
    std::vector<double> blocks;
    double blockStart = cpuBlock > 0 ? ThreadCpuMicroseconds() : 0.0;
    const Clock::time_point start = Clock::now();
    Clock::time_point before = start;
    for (int i = 0; i < n; ++i) {
        if (!exchange(error)) {
            return {};
        }
        const Clock::time_point after = Clock::now();
        each[static_cast<std::size_t>(i)] =
            std::chrono::duration<double, std::micro>(after - before).count();
        before = after;
        if (cpuBlock > 0 && (i + 1) % cpuBlock == 0) {
            const double cpuNow = ThreadCpuMicroseconds();
            blocks.push_back((cpuNow - blockStart) / cpuBlock);
            blockStart = cpuNow;
        }
    }
    RunTime run;
    run.cpu = blocks.empty() ? 0.0 : Middle(blocks);
    run.mean = std::chrono::duration<double, std::micro>(before - start).count() / n;
    run.median = Middle(each);
    return run;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bench::ServerProcess StartModule() {
    return bench::ServerProcess(std::string(RT417_BIN_DIR) + "/rt417-sim",
                                {"rt417-sim", "--udp-port", "0"}, "udp 127.0.0.1 ", kStartLimit);
}

// N exchanges of one side alone, for strace.
int RunOneSide(const std::string& side, int exchanges) {
    const bench::ServerProcess module = StartModule();
    if (!module.Ok()) {
        std::fprintf(stderr, "rt417-sim: %s\n", module.Error().c_str());
        return 1;
    }
    std::string error;
    std::vector<double> each;
    bool done = false;
    if (side == "driver") {
        bench::DriverSide driver(module.Port());
        done = driver.Ok() && TimedRun([&](std::string& e) { return driver.Exchange(e); },
                                       exchanges, 0, each, error)
                                      .mean >= 0;
    } else {
        bench::BareUdpClient floor(module.Port(), kFloorRequest);
        done = floor.Ok() && TimedRun([&](std::string& e) { return floor.Exchange(e); }, exchanges,
                                      0, each, error)
                                     .mean >= 0;
    }
    if (!done) {
        std::fprintf(stderr, "%s side failed: %s\n", side.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// The rounds of one process, against peers of its own, written as "ROUND" lines for the process
// that started it: for each side the middle exchange, the mean and the CPU time.
int MeasureRounds(int rounds, int exchanges) {
    const bench::ServerProcess module = StartModule();
    if (!module.Ok()) {
        std::fprintf(stderr, "rt417-sim: %s\n", module.Error().c_str());
        return 1;
    }
    const bench::ServerProcess modbusServer(SelfPath(), {"rt417_bench", "--modbus-server"}, "port ",
                                            kStartLimit);
    if (!modbusServer.Ok()) {
        std::fprintf(stderr, "libmodbus server: %s\n", modbusServer.Error().c_str());
        return 1;
    }
    bench::DriverSide driver(module.Port());
    bench::BareUdpClient floor(module.Port(), kFloorRequest);
    bench::ModbusSide modbus(modbusServer.Port());
    if (!driver.Ok() || !floor.Ok() || !modbus.Ok()) {
        std::fprintf(stderr, "a link did not open (driver %d, floor %d, libmodbus %d)\n",
                     driver.Ok(), floor.Ok(), modbus.Ok());
        return 1;
    }
    const std::array<Exchange, kSides> sides = {
        [&](std::string& e) { return driver.Exchange(e); },
        [&](std::string& e) { return floor.Exchange(e); },
        [&](std::string& e) { return modbus.Exchange(e); },
    };
    std::string error;
    std::vector<double> each;
    // One uncounted round warms caches, the peers and the kernel's paths.
    for (const Exchange& side : sides) {
        if (TimedRun(side, std::max(exchanges / 4, 1), kCpuBlock, each, error).mean < 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::vector<Round> measured;
    for (int round = 0; round < rounds; ++round) {
        Round run{};
        for (int k = 0; k < kSides; ++k) {
            const int side = (round + k) % kSides; // each side leads a third of the rounds
            run[side] = TimedRun(sides[side], exchanges, kCpuBlock, each, error);
            if (run[side].mean < 0) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
        measured.push_back(run);
    }
    // Written only now: the pipe to the starting process is not written during the rounds.
    for (const Round& run : measured) {
        std::printf("ROUND");
        for (const RunTime& side : run) {
            std::printf(" %.6f %.6f %.6f", side.median, side.mean, side.cpu);
        }
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The rounds a process started by MeasureInProcesses wrote, appended to rounds.
bool ReadRounds(const std::string& output, std::vector<Round>& rounds) {
    std::istringstream lines(output);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        if (line.compare(0, 6, "ROUND ") != 0) {
            continue;
        }
        std::istringstream values(line.substr(6));
        Round run{};
        for (RunTime& side : run) {
            values >> side.median >> side.mean >> side.cpu;
        }
        if (!values) {
            return false;
        }
        rounds.push_back(run);
        any = true;
    }
    return any;
}

// Shares the rounds out over fresh processes of this program, run one after the other. The
// rounds of each process are kept apart too, for its own ratio.
bool MeasureInProcesses(int rounds, int exchanges, int processes, std::optional<int> cpu,
                        std::vector<std::vector<Round>>& byProcess) {
    const std::string self = SelfPath();
    for (int p = 0; p < processes; ++p) {
        const int share = rounds / processes + (p < rounds % processes ? 1 : 0);
        std::vector<std::string> args = {self,          "--measure",
                                         "--rounds",    std::to_string(share),
                                         "--exchanges", std::to_string(exchanges)};
        if (cpu) {
            args.insert(args.end(), {"--cpu", std::to_string(*cpu)});
        }
        const bench::ChildRun run = bench::RunChild(self, args, {}, std::chrono::minutes(30));
        std::vector<Round> measured;
        if (!run.Succeeded() || !ReadRounds(run.output, measured)) {
            std::fprintf(stderr, "measuring process %d failed (exit code %d) %s; its output:\n%s\n",
                         p + 1, run.exitCode, run.error.c_str(), run.output.c_str());
            return false;
        }
        byProcess.push_back(std::move(measured));
    }
    return true;
}

template <typename Field>
std::vector<double> Each(const std::vector<Round>& rounds, int side, Field field) {
    std::vector<double> values;
    for (const Round& run : rounds) {
        values.push_back(run[side].*field);
    }
    return values;
}

// The ratio of one side's field to another's, round by round.
template <typename Field>
std::vector<double> Ratios(const std::vector<Round>& rounds, int over, int under, Field field) {
    std::vector<double> ratios;
    for (const Round& run : rounds) {
        if (run[under].*field > 0) {
            ratios.push_back(run[over].*field / run[under].*field);
        }
    }
    return ratios;
}

int Report(const std::vector<std::vector<Round>>& byProcess, int exchanges,
           std::optional<int> cpu) {
    std::vector<Round> rounds;
    for (const std::vector<Round>& process : byProcess) {
        rounds.insert(rounds.end(), process.begin(), process.end());
    }
    std::printf("%zu rounds of %d exchanges per side in %zu processes, the order turning every "
                "round; peers rt417-sim and a libmodbus server, each a process of its own%s\n",
                rounds.size(), exchanges, byProcess.size(),
                cpu ? (", all on CPU " + std::to_string(*cpu)).c_str() : "");
    std::printf("time per exchange, middle exchange of each run:\n");
    for (int side = 0; side < kSides; ++side) {
        bench::PrintSpread(kSideNames[side], bench::SpreadOf(Each(rounds, side, &RunTime::median)),
                           "us");
    }
    std::printf("time per exchange, mean of each run:\n");
    for (int side = 0; side < kSides; ++side) {
        bench::PrintSpread(kSideNames[side], bench::SpreadOf(Each(rounds, side, &RunTime::mean)),
                           "us");
    }
    std::printf("CPU time per exchange (user + system), median block of %d in each run:\n",
                kCpuBlock);
    for (int side = 0; side < kSides; ++side) {
        bench::PrintSpread(kSideNames[side], bench::SpreadOf(Each(rounds, side, &RunTime::cpu)),
                           "us");
    }
    // The figures compare each run's middle exchange: what an exchange costs when nothing else
    // takes the CPU from it, which other work on a shared machine disturbs least. The ratio of
    // the runs' means (throughput, with every preemption in it) is shown beside them.
    const bench::Spread floorRatio = bench::SpreadOf(Ratios(rounds, 0, 1, &RunTime::median));
    const bench::Spread modbusRatio = bench::SpreadOf(Ratios(rounds, 0, 2, &RunTime::median));
    std::printf("ratios of the middle exchange of the runs of one round (the figures):\n");
    bench::PrintSpread("ours / floor", floorRatio, "x ");
    bench::PrintSpread("ours / libmodbus", modbusRatio, "x ");
    std::printf("  ours / floor, median of each process:");
    for (const std::vector<Round>& process : byProcess) {
        std::printf(" %.3f", bench::SpreadOf(Ratios(process, 0, 1, &RunTime::median)).median);
    }
    std::printf("\n");
    std::printf("ratios of the mean exchange of the runs of one round (for comparison):\n");
    bench::PrintSpread("ours / floor", bench::SpreadOf(Ratios(rounds, 0, 1, &RunTime::mean)), "x ");
    bench::PrintSpread("ours / libmodbus", bench::SpreadOf(Ratios(rounds, 0, 2, &RunTime::mean)),
                       "x ");

    std::printf("ratio of the CPU time of the runs of one round:\n");
    const std::vector<double> cpuRatios = Ratios(rounds, 0, 1, &RunTime::cpu);
    const bool cpuMeasured = !cpuRatios.empty();
    const bench::Spread cpuRatio = cpuMeasured ? bench::SpreadOf(cpuRatios) : bench::Spread{};
    if (cpuMeasured) {
        bench::PrintSpread("ours / floor", cpuRatio, "x ");
    }

    // The floor does less than the driver with the same peer and frames: a ratio below 1.00 is
    // noise or a fault of the measurement, never the driver beating it.
    int status = bench::ReportOverFloor("transaction_lkn1418_over_udp_floor", floorRatio) ? 0 : 1;
    if (!cpuMeasured) {
        std::printf("CPU time not measured: the floor's runs took no measurable CPU time\n");
    } else if (!bench::ReportOverFloor("transaction_lkn1418_cpu_over_udp_floor", cpuRatio)) {
        status = 1;
    }
    bench::PrintFigure("transaction_lkn1418_over_libmodbus", modbusRatio.median, "x");
    bench::PrintFigure("transaction_lkn1418_over_libmodbus_p25", modbusRatio.p25, "x");
    bench::PrintFigure("transaction_lkn1418_over_libmodbus_p75", modbusRatio.p75, "x");
    return status;
}

bool ReadNumber(const char* text, long least, long most, long& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < least || parsed > most) {
        return false;
    }
    value = parsed;
    return true;
}

int Usage(const char* self, FILE* to, int status) {
    std::fprintf(to,
                 "usage: %s [--rounds R] [--exchanges N] [--processes P] [--cpu C]\n"
                 "       %s --side driver|floor --exchanges N\n"
                 "  --rounds R      interleaved rounds in all (default 105)\n"
                 "  --exchanges N   exchanges per side and round (default 1000)\n"
                 "  --processes P   fresh processes the rounds are shared out over (default 21)\n"
                 "  --cpu C         run each of them and its peers on CPU C alone\n"
                 "  --side S        only N exchanges of side S, for counting system calls\n",
                 self, self);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    long rounds = 105;
    long exchanges = 1000;
    long processes = 21;
    std::optional<int> cpu;
    std::string only; // --side: one side's exchanges alone
    bool measure = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--modbus-server") {
            return bench::ServeModbus();
        }
        if (option == "--help") {
            return Usage(argv[0], stdout, 0);
        }
        if (option == "--measure") { // a process started by MeasureInProcesses
            measure = true;
            continue;
        }
        const bool valued = option == "--rounds" || option == "--exchanges" ||
                            option == "--processes" || option == "--cpu" || option == "--side";
        if (!valued || i + 1 >= argc) {
            std::fprintf(stderr, "%s: unknown option or missing value: %s\n", argv[0],
                         option.c_str());
            return Usage(argv[0], stderr, 2);
        }
        const char* value = argv[++i];
        long number = 0;
        bool good = true;
        if (option == "--side") {
            only = value;
            good = only == "driver" || only == "floor";
        } else if (option == "--cpu") {
            good = ReadNumber(value, 0, CPU_SETSIZE - 1, number);
            cpu = static_cast<int>(number);
        } else {
            good = ReadNumber(value, 1, 10'000'000, number);
            (option == "--rounds"      ? rounds
             : option == "--exchanges" ? exchanges
                                       : processes) = number;
        }
        if (!good) {
            std::fprintf(stderr, "%s: %s needs %s, got \"%s\"\n", argv[0], option.c_str(),
                         option == "--side"  ? "driver or floor"
                         : option == "--cpu" ? "a CPU number"
                                             : "a whole number from 1",
                         value);
            return Usage(argv[0], stderr, 2);
        }
    }
    if (!measure && only.empty() && processes > rounds) {
        std::fprintf(stderr, "%s: --processes %ld is more than the %ld rounds to share out\n",
                     argv[0], processes, rounds);
        return 2;
    }
    if (cpu) {
        std::string error;
        if (!bench::PinToCpu(*cpu, error)) {
            std::fprintf(stderr, "%s: --cpu: %s\n", argv[0], error.c_str());
            return 2;
        }
    }
    if (!only.empty()) {
        return RunOneSide(only, static_cast<int>(exchanges));
    }
    if (measure) {
        return MeasureRounds(static_cast<int>(rounds), static_cast<int>(exchanges));
    }
    std::vector<std::vector<Round>> byProcess;
    if (!MeasureInProcesses(static_cast<int>(rounds), static_cast<int>(exchanges),
                            static_cast<int>(processes), cpu, byProcess)) {
        return 1;
    }
    return Report(byProcess, static_cast<int>(exchanges), cpu);
}
