// rt417-bridge under load: 10 buses of 32 simulated modules each (rt417-sim buses on 127.0.0.1
// in this process), every module polled for frequency, inputs and status once a second,
// published to a real mosquitto on 127.0.0.1 and received by a subscriber. Measured over the run
// (default 60 s, after a warm-up): the delay from a module's answer (the sample's time stamp) to
// the sample's arrival at the subscriber, the bridge's CPU time per window of 10 s and per
// published sample, its peak memory, and the polls that fell behind (the bridge's own count,
// printed when it stops). In the same run, with the bridge still polling, the bare cost of the
// same UDP exchanges (a client that only sends prepared frames and receives) gives the floor the
// bridge's cost per sample is set against; the machine's load is printed beside both.
//
// With --drift-interval MS every module names a desired profile (the one it holds) and the
// buses compare each module with it every MS: the same figures, prefixed "bridge_drift_", show
// whether the checks push the polls off their rates. After that run, the CPU time one drift check
// costs the bus's thread (the identification and the whole configuration read through the
// bridge's own port and driver, the comparison and its payload), in rounds of one check of each
// module of a bus. It has no bare floor: a bare client of prepared frames needs a socket per
// request, over a thousand of them here, and came out dearer than the driver's one socket.
//
//   rt417_bridge_bench [--seconds N] [--buses N] [--drift-interval MS]

#include "bench/BareUdpClient.h"
#include "bench/Figure.h"
#include "bridge/Drift.h"
#include "bridge/LinkPort.h"
#include "config/model/LinkChoice.h"
#include "config/model/Profile.h"
#include "config/model/TransferPlan.h"
#include "links/LinkBinding.h"
#include "protocol/ModuleCommands.h"
#include "tests/bridge/BridgeProcess.h"
#include "tests/bridge/RunningBroker.h"
#include "tests/fixtures/RunningSimulator.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using namespace protocol;

constexpr int kModulesPerBus = 32;
// The exchanges of one round of a module's polls: the frequency input's three live values, the
// digital inputs and the status register; they give three samples.
constexpr int kExchangesPerRound = 5;
constexpr int kSamplesPerRound = 3;
constexpr int kBareRounds = 4000;
constexpr auto kWarmUp = 5s;
constexpr auto kCpuWindow = 10s;

// Wall-clock microseconds since the epoch of a payload's time stamp,
// "2026-12-15T09:54:18.123+01:00" (any number of fraction digits, "Z" or an offset); 0 when it
// is none.
int64_t StampMicros(const std::string& stamp) {
    std::tm utc{};
    int consumed = 0;
    if (std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &consumed) != 6) {
        return 0;
    }
    std::size_t i = static_cast<std::size_t>(consumed);
    int64_t micros = 0;
    int digits = 0;
    if (i < stamp.size() && stamp[i] == '.') {
        for (++i; i < stamp.size() && std::isdigit(static_cast<unsigned char>(stamp[i])); ++i) {
            if (digits < 6) {
                micros = micros * 10 + (stamp[i] - '0');
                ++digits;
            }
        }
    }
    for (; digits < 6; ++digits) {
        micros *= 10;
    }
    int64_t offsetSeconds = 0;
    if (i < stamp.size() && (stamp[i] == '+' || stamp[i] == '-')) {
        int hours = 0;
        int minutes = 0;
        if (std::sscanf(stamp.c_str() + i + 1, "%d:%d", &hours, &minutes) != 2) {
            return 0;
        }
        offsetSeconds = (stamp[i] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    } else if (i >= stamp.size() || stamp[i] != 'Z') {
        return 0;
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return (static_cast<int64_t>(timegm(&utc)) - offsetSeconds) * 1000000 + micros;
}

int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether a topic carries a polled value (frequency, inputs, status).
bool IsSample(const std::string& topic) {
    const std::string leaf = topic.substr(topic.rfind('/') + 1);
    return leaf == "frequency" || leaf == "inputs" || leaf == "status";
}

// Receives the samples and keeps the delay of each, once measuring has begun.
class DelayListener {
public:
    explicit DelayListener(int port) {
        mosquitto_lib_init();
        client_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(client_,
                                       [](mosquitto*, void* self, const mosquitto_message* m) {
                                           static_cast<DelayListener*>(self)->Take(m);
                                       });
        ok_ = mosquitto_connect(client_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
              mosquitto_subscribe(client_, nullptr, "rt417/bench/+/+", 0) == MOSQ_ERR_SUCCESS &&
              mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
    }
    ~DelayListener() {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
    }
    bool Ok() const { return ok_; }
    void Measure(bool on) { measuring_ = on; }
    std::vector<double> DelaysMs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return delaysMs_;
    }
    uint64_t Samples() const { return samples_; }

private:
    void Take(const mosquitto_message* m) {
        const int64_t arrived = NowMicros();
        if (!measuring_ || m->retain || !IsSample(m->topic)) {
            return; // online, ident, config: state, not samples
        }
        const char* bytes = static_cast<const char*>(m->payload);
        const json document = json::parse(bytes, bytes + m->payloadlen, nullptr, false);
        if (!document.is_object() || !document.contains("time")) {
            return;
        }
        const int64_t stamped = StampMicros(document["time"].get<std::string>());
        ++samples_;
        std::lock_guard<std::mutex> lock(mutex_);
        delaysMs_.push_back(static_cast<double>(arrived - stamped) / 1000.0);
    }

    mosquitto* client_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> measuring_{false};
    std::atomic<uint64_t> samples_{0};
    std::mutex mutex_;
    std::vector<double> delaysMs_;
};

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "VmHWM:   1234 kB" line of /proc/<pid>/status, in MB.
double StatusMb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0.0;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU time a bare client spends per round of a module's exchanges (the bridge's poll mix),
// against the simulated bus at port, in microseconds; negative when an exchange failed.
double BareMicrosPerRound(uint16_t port) {
    std::vector<bench::BareUdpClient> clients;
    for (uint8_t address = 1; address <= kModulesPerBus; ++address) {
        for (const bench::BareUdpClient::Request& r :
             {bench::BareUdpClient::Request{address, kCmdReadLive, kLiveFrequency, {}},
              bench::BareUdpClient::Request{address, kCmdReadLive, kLivePeriod, {}},
              bench::BareUdpClient::Request{address, kCmdReadLive, kLiveConverted, {}},
              bench::BareUdpClient::Request{address, kCmdReadLive, kLiveDigitalIo, {}},
              bench::BareUdpClient::Request{address, kCmdReadStatus, 0, {}}}) {
            clients.emplace_back(port, r);
        }
    }
    std::string error;
    const double start = ThreadCpuSeconds();
    for (int round = 0; round < kBareRounds; ++round) {
        for (int i = 0; i < kExchangesPerRound; ++i) {
            bench::BareUdpClient& client = clients[static_cast<std::size_t>(
                (round % kModulesPerBus) * kExchangesPerRound + i)];
            if (!client.Ok() || !client.Exchange(error)) {
                std::cerr << error << '\n';
                return -1.0;
            }
        }
    }
    return (ThreadCpuSeconds() - start) * 1e6 / kBareRounds;
}

constexpr int kDriftRounds = 30;

struct DriftCost {
    bench::Spread check; // CPU time of one module's drift check, us
    std::size_t exchanges = 0;
};

// One module's drift check as its bus's worker makes it, through the bridge's port.
bool CheckDrift(bridge::BusPort& port, uint8_t address,
                const config::model::ProfileValues& desired) {
    std::string ident;
    data::ConfigImage image = data::DefaultImage();
    if (!port.ReadIdent(address, ident).Ok() || !port.ReadConfiguration(address, image).Ok()) {
        return false;
    }
    const std::vector<bridge::DriftItem> drift = bridge::Drift(desired, image);
    const std::string payload =
        bridge::DriftPayload("/etc/rt417/bench.profile", drift, bridge::WallClock::now());
    return drift.empty() && !payload.empty();
}

// Rounds of one drift check of each module of the bus at port; per module checked.
bool MeasureDriftChecks(uint16_t port, DriftCost& cost) {
    // The driver the bridge loads beside its executable.
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    bridge::BusConfig bus;
    bus.name = "drift";
    bus.linkText = "lan:127.0.0.1:" + std::to_string(port);
    bus.link = *config::model::ParseLinkChoice(bus.linkText);
    bus.udpTimeoutMs = 1000;
    const std::unique_ptr<bridge::BusPort> link = bridge::MakeLinkPort(bus);
    if (!link->Open().Ok()) {
        std::cerr << "drift check: the link does not open\n";
        return false;
    }
    const config::model::ProfileValues desired =
        config::model::ProfileValuesOf(data::DefaultImage());
    cost.exchanges = kIdentPartCount + config::model::WholeConfigurationPlan().steps.size();
    std::vector<double> checks;
    for (int round = 0; round < kDriftRounds; ++round) {
        const double start = ThreadCpuSeconds();
        for (uint8_t address = 1; address <= kModulesPerBus; ++address) {
            if (!CheckDrift(*link, address, desired)) {
                std::cerr << "drift check of module " << int{address} << " failed\n";
                return false;
            }
        }
        checks.push_back((ThreadCpuSeconds() - start) * 1e6 / kModulesPerBus);
    }
    link->Close();
    cost.check = bench::SpreadOf(checks);
    return true;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    int busCount = 10;
    int driftIntervalMs = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(10, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--buses") == 0) {
            busCount = std::clamp(std::atoi(argv[i + 1]), 1, 32);
        } else if (std::strcmp(argv[i], "--drift-interval") == 0) {
            driftIntervalMs = std::max(1000, std::atoi(argv[i + 1]));
        }
    }
    RunningBroker broker;
    if (!broker.Ok()) {
        std::cerr << "broker: " << broker.Error() << '\n';
        return 1;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rt417-bridge-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const bool drift = driftIntervalMs > 0;
    // What every simulated module holds from the start: its drift checks find it in sync.
    const std::string profile = (dir / "held.profile").string();
    std::ofstream(profile) << config::model::ProfileText(
        config::model::ProfileValuesOf(data::DefaultImage()));
    std::vector<std::unique_ptr<fixtures::RunningSimulator>> buses;
    json busList = json::array();
    for (int b = 0; b < busCount; ++b) {
        fixtures::RunningSimulator::Options options;
        json modules = json::array();
        for (int a = 1; a <= kModulesPerBus; ++a) {
            options.modules.push_back(fixtures::RunningSimulator::At(static_cast<uint8_t>(a)));
            modules.push_back(
                {{"address", a}, {"name", "b" + std::to_string(b) + "m" + std::to_string(a)}});
            if (drift) {
                modules.back()["profile"] = profile;
            }
        }
        buses.push_back(std::make_unique<fixtures::RunningSimulator>(options));
        if (!buses.back()->Ok()) {
            std::cerr << "simulator: " << buses.back()->Error() << '\n';
            return 1;
        }
        busList.push_back({{"name", "bus" + std::to_string(b)},
                           {"link", "lan:127.0.0.1:" + std::to_string(buses.back()->Port())},
                           {"modules", modules}});
        if (drift) {
            busList.back()["drift_interval"] = driftIntervalMs;
        }
    }
    const json config{{"site", "bench"}, {"broker", {{"port", broker.Port()}}}, {"buses", busList}};
    std::ofstream((dir / "bridge.json").string()) << config.dump(2);

    DelayListener listener(broker.Port());
    if (!listener.Ok()) {
        std::cerr << "cannot subscribe\n";
        return 1;
    }
    BridgeProcess bridge(
        {std::string(RT417_BIN_DIR) + "/rt417-bridge", "--config", (dir / "bridge.json").string()},
        (dir / "bridge.log").string());
    std::this_thread::sleep_for(kWarmUp);
    if (bridge.Wait(0) != -1) {
        std::cerr << "rt417-bridge ended:\n" << bridge.Output();
        return 1;
    }

    const std::string loadBefore = LoadAverage();
    listener.Measure(true);
    double cpuTotal = 0.0;
    std::vector<double> cpuPercent;
    const auto windows = std::max(1, seconds / static_cast<int>(kCpuWindow.count()));
    for (int w = 0; w < windows; ++w) {
        const double cpu0 = CpuSeconds(bridge.Pid());
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kCpuWindow);
        const double cpu1 = CpuSeconds(bridge.Pid());
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuPercent.push_back(100.0 * (cpu1 - cpu0) / wall);
        cpuTotal += cpu1 - cpu0;
    }
    listener.Measure(false);
    const uint64_t measuredSamples = listener.Samples();
    const std::string loadAfter = LoadAverage();
    // The floor, in the same run on the same machine, the bridge still polling beside it.
    const double bareRound = BareMicrosPerRound(buses.front()->Port());
    const double peakMb = StatusMb(bridge.Pid(), "VmHWM");
    const double rssMb = StatusMb(bridge.Pid(), "VmRSS");
    const int status = bridge.Signal(SIGTERM);
    const std::string log = bridge.Output();
    std::filesystem::remove_all(dir);
    DriftCost driftCost;
    const bool driftMeasured = drift && MeasureDriftChecks(buses.front()->Port(), driftCost);

    std::smatch match;
    long long behind = -1, latestUs = -1, polls = 0, failed = -1;
    if (std::regex_search(
            log, match,
            std::regex(R"(polls (\d+), failed (\d+), behind (\d+), latest start (\d+) us)"))) {
        polls = std::stoll(match[1]);
        failed = std::stoll(match[2]);
        behind = std::stoll(match[3]);
        latestUs = std::stoll(match[4]);
    }
    const std::vector<double> delays = listener.DelaysMs();
    const double expected =
        3.0 * busCount * kModulesPerBus * windows * static_cast<double>(kCpuWindow.count());
    std::printf("rt417-bridge, %d buses x %d modules, frequency, inputs and status every 1 s, "
                "%d s measured (exit status %d)\n",
                busCount, kModulesPerBus, windows * static_cast<int>(kCpuWindow.count()), status);
    if (drift) {
        std::printf("every module compared with its desired profile every %d ms: %.1f drift "
                    "checks a second over all buses\n",
                    driftIntervalMs, 1000.0 * busCount * kModulesPerBus / driftIntervalMs);
    }
    std::printf("samples received %zu of %.0f expected; polls %lld, failed %lld, behind %lld, "
                "latest start %.1f ms after due\n",
                delays.size(), expected, polls, failed, behind, latestUs / 1000.0);
    std::printf("publish delay after the answer: median %.3f ms, p10 %.3f, p90 %.3f, p99 %.3f, "
                "max %.3f\n",
                Percentile(delays, 0.5), Percentile(delays, 0.1), Percentile(delays, 0.9),
                Percentile(delays, 0.99), Percentile(delays, 1.0));
    std::printf("CPU per %lld s window: median %.2f %%, min %.2f, max %.2f (of one core)\n",
                static_cast<long long>(kCpuWindow.count()), Percentile(cpuPercent, 0.5),
                Percentile(cpuPercent, 0.0), Percentile(cpuPercent, 1.0));
    std::printf("memory: peak %.1f MB resident, %.1f MB at the end\n", peakMb, rssMb);
    const double perSample =
        measuredSamples == 0 ? 0.0 : cpuTotal * 1e6 / static_cast<double>(measuredSamples);
    const double barePerSample = bareRound / kSamplesPerRound;
    std::printf("CPU per published sample: %.1f us of the bridge; the bare UDP exchanges of a "
                "sample %.1f us (%.1f us per exchange); the rest %.1f us\n",
                perSample, barePerSample, bareRound / kExchangesPerRound,
                perSample - barePerSample);
    std::printf("machine: %ld CPUs, load average %s before measuring, %s after\n",
                sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    const std::string prefix = drift ? "bridge_drift_" : "bridge_";
    bench::PrintFigure(prefix + "cpu_us_per_sample", perSample, "us");
    bench::PrintFigure(prefix + "bare_udp_us_per_sample", barePerSample, "us");
    bench::PrintFigure(prefix + "publish_delay_median_ms", Percentile(delays, 0.5), "ms");
    bench::PrintFigure(prefix + "cpu_median_percent", Percentile(cpuPercent, 0.5), "%");
    bench::PrintFigure(prefix + "peak_rss_mb", peakMb, "MB");
    bench::PrintFigure(prefix + "polls_behind", static_cast<double>(behind), "polls");
    bench::PrintFigure(
        prefix + "samples_missing_percent",
        100.0 * std::max(0.0, expected - static_cast<double>(delays.size())) / expected, "%");
    if (driftMeasured) {
        std::printf("drift check of one module, %zu exchanges (identification and every "
                    "register), %d rounds of %d modules, CPU of the checking thread:\n",
                    driftCost.exchanges, kDriftRounds, kModulesPerBus);
        bench::PrintSpread("  through the bridge's port", driftCost.check, "us");
        bench::PrintFigure("drift_check_cpu_us_per_module", driftCost.check.median, "us");
        bench::PrintFigure("drift_check_cpu_us_per_module_p25", driftCost.check.p25, "us");
        bench::PrintFigure("drift_check_cpu_us_per_module_p75", driftCost.check.p75, "us");
    }
    return status == 0 && (!drift || driftMeasured) ? 0 : 1;
}
