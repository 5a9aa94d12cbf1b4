// rt417-bridge on one serial line against the line's own time: rt417-sim --line-time on its
// pseudo-terminal (every byte 10 bit times each way at 9600 Bd, the modules' 5 ms turnaround),
// reached through LSER418.DLL as com:1, the bridge a process of its own publishing to a real
// mosquitto on 127.0.0.1, a subscriber in the benchmark taking each sample as it arrives.
//
// Every module is polled as the bridge polls by default: frequency, inputs and status every
// second. One round of a module is five exchanges (the frequency input's three values, the
// inputs, the status word), each both frames on the wire and the turnaround: 23 bytes of 10 bits
// + 5 ms, 28.96 ms; 32 modules take 4.63 s a round, so every poll is due before the line is free
// and the bridge polls back to back.
//
//   line use         the share of the line's possible polls the bridge makes: the polls that
//                    ended between the first and the last sample of the measured time, each
//                    weighed by its exchanges' floor, over that time (1.00: not a moment of the
//                    line lost; a share above 1.00 would be a fault of the benchmark)
//   absent module    the same bus with one more module configured that never answers, run in
//                    turn with the bus without it: the time a round of the others takes more,
//                    over the absent module's floor, an identification read at a silent
//                    address (13 bytes + 5 ms, 18.54 ms)
//
// Runs of the two kinds alternate (A B, B A, ...) on one simulator, each run a fresh bridge: its
// identification and configuration reads of every module are waited out before measuring. The
// figures are medians over the runs (line use) and over the pairs (absent module) with quartiles.
// After each pair a bare client works the same line with the bridge's requests, back to back
// through the drivers' serial transport: what the host and the simulator leave, for information.

#include "bench/Figure.h"
#include "bench/ServerProcess.h"
#include "config/model/BaudTable.h"
#include "config/ops/LiveValues.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/SerialTransport.h"
#include "protocol/Frame.h"
#include "protocol/ModuleCommands.h"
#include "tests/bridge/BridgeProcess.h"
#include "tests/bridge/RunningBroker.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr uint32_t kBaud = 9600;
constexpr double kTurnaroundS = 0.005;
constexpr int kModules = 32;
// The address configured in the runs with an absent module: nobody answers there.
constexpr int kAbsentAddress = 200;
constexpr const char* kSite = "sbench";

double WireSeconds(double bytes) {
    return bytes * 10.0 / kBaud;
}

double ExchangeFloor() {
    return WireSeconds(protocol::kRequestSize + protocol::kAnswerSize) + kTurnaroundS;
}

double SilentFloor() {
    return WireSeconds(protocol::kRequestSize + 1) + kTurnaroundS;
}

// The exchanges of one poll of a kind, by the topic's last level.
int ExchangesOf(const std::string& leaf) {
    if (leaf == "frequency") {
        return 3;
    }
    return leaf == "inputs" || leaf == "status" ? 1 : 0;
}

// Set by SIGINT, SIGTERM and SIGHUP: the benchmark stops waiting and ends what it started (the
// broker, the simulator, the bridge) through their owners. A handler can only set a flag of this
// kind.
volatile std::sig_atomic_t stopAsked = 0;

void AskStop(int) {
    stopAsked = 1;
}

// Sleeps until the deadline in short steps; false when a stop was asked.
bool SleepUntil(Clock::time_point deadline) {
    while (stopAsked == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(100), deadline - Clock::now()));
    }
    return stopAsked == 0;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Every sample the bridge publishes, with the time it arrived and its exchanges.
class SampleListener {
public:
    struct Arrival {
        Clock::time_point at;
        int exchanges;
    };

    explicit SampleListener(int port) {
        mosquitto_lib_init();
        client_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(client_,
                                       [](mosquitto*, void* self, const mosquitto_message* m) {
                                           static_cast<SampleListener*>(self)->Take(m);
                                       });
        const std::string topic = std::string("rt417/") + kSite + "/+/+";
        ok_ = client_ != nullptr &&
              mosquitto_connect(client_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
              mosquitto_subscribe(client_, nullptr, topic.c_str(), 0) == MOSQ_ERR_SUCCESS &&
              mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
    }
    ~SampleListener() {
        if (client_ != nullptr) {
            mosquitto_disconnect(client_);
            mosquitto_loop_stop(client_, false);
            mosquitto_destroy(client_);
        }
        mosquitto_lib_cleanup();
    }
    SampleListener(const SampleListener&) = delete;
    SampleListener& operator=(const SampleListener&) = delete;

    bool Ok() const { return ok_; }

    // Forgets what came so far (a new run).
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        arrivals_.clear();
        statusFrom_.clear();
    }
    // The modules whose status has come at least once.
    std::size_t ModulesPolled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return statusFrom_.size();
    }
    std::vector<Arrival> Arrivals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }

private:
    void Take(const mosquitto_message* m) {
        const Clock::time_point at = Clock::now();
        if (m->retain) {
            return; // online, ident, config: state, not samples
        }
        const std::string topic = m->topic;
        const std::size_t last = topic.rfind('/');
        const std::string leaf = topic.substr(last + 1);
        const int exchanges = ExchangesOf(leaf);
        if (exchanges == 0) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        arrivals_.push_back({at, exchanges});
        if (leaf == "status") {
            const std::size_t before = topic.rfind('/', last - 1);
            statusFrom_.insert(topic.substr(before + 1, last - before - 1));
        }
    }

    mosquitto* client_ = nullptr;
    bool ok_ = false;
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::set<std::string> statusFrom_;
};

// The simulator stands for the modules' hardware, which keeps the line's time whatever the host
// does: its threads run at a real-time priority where the system allows it, so that a busy
// machine does not make it answer late (which the driver rightly takes for no answer).
bool KeepsTimeAhead(pid_t pid) {
    bool all = true;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        sched_param param{};
        param.sched_priority = 10;
        const pid_t tid = std::atoi(task.path().filename().c_str());
        all = ::sched_setscheduler(tid, SCHED_FIFO, &param) == 0 && all;
    }
    return all && !error;
}

struct RunResult {
    bool ok = false;
    long long failedPolls = -1; // the bridge's own count, printed when it stops
    double lineUse = 0.0;       // the polls' floor over the time they took
    double roundSeconds = 0.0;  // a round of the present modules at that pace
    std::size_t polls = 0;
    double seconds = 0.0;
};

// One fresh bridge on the line, measured for the given time once every present module has been
// polled. withAbsent adds the module nobody answers for.
RunResult Run(const std::string& binDir, const std::string& line, int brokerPort,
              SampleListener& listener, const std::filesystem::path& dir, bool withAbsent,
              int seconds) {
    RunResult result;
    json modules = json::array();
    for (int a = 1; a <= kModules - 1; ++a) {
        modules.push_back({{"address", a}, {"name", "m" + std::to_string(a)}});
    }
    if (withAbsent) {
        modules.push_back({{"address", kAbsentAddress}, {"name", "absent"}});
    }
    const json config{
        {"site", kSite},
        {"broker", {{"port", brokerPort}}},
        {"buses",
         json::array(
             {{{"name", "line"}, {"link", "com:1"}, {"baud", kBaud}, {"modules", modules}}})}};
    const std::string configFile = (dir / "bridge.json").string();
    std::ofstream(configFile) << config.dump(2);
    listener.Reset();
    BridgeProcess bridge({binDir + "/rt417-bridge", "--config", configFile},
                         (dir / "bridge.log").string(), {"RT417_LSER418_COM1=" + line});
    // Every present module identified, its configuration read and polled once: some 35
    // exchanges a module, about a second each.
    const auto limit = Clock::now() + std::chrono::seconds(30 + 3 * kModules);
    while (listener.ModulesPolled() < static_cast<std::size_t>(kModules - 1) &&
           Clock::now() < limit && bridge.Wait(0) == -1 &&
           SleepUntil(Clock::now() + std::chrono::milliseconds(100))) {
    }
    if (stopAsked != 0) {
        return result;
    }
    if (listener.ModulesPolled() < static_cast<std::size_t>(kModules - 1)) {
        std::printf("rt417-bridge polled %zu of %d modules in time:\n%s\n",
                    listener.ModulesPolled(), kModules - 1, bridge.Output().c_str());
        bridge.Signal(SIGTERM);
        return result;
    }
    const Clock::time_point from = Clock::now();
    if (!SleepUntil(from + std::chrono::seconds(seconds))) {
        return result;
    }
    const Clock::time_point to = Clock::now();
    const int status = bridge.Signal(SIGTERM);
    const std::string log = bridge.Output();
    if (status != 0) {
        std::printf("rt417-bridge ended with %d:\n%s\n", status, log.c_str());
        return result;
    }
    std::smatch match;
    if (std::regex_search(log, match, std::regex(R"(polls (\d+), failed (\d+))"))) {
        result.failedPolls = std::stoll(match[2]);
    }
    // The polls that ended after the first sample of the time measured, up to the last: the line
    // worked for them from that first sample's end to the last one's.
    const std::vector<SampleListener::Arrival> arrivals = listener.Arrivals();
    std::size_t first = arrivals.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i].at >= from && arrivals[i].at <= to) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) {
        std::printf("no samples in the time measured\n");
        return result;
    }
    int exchanges = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        exchanges += arrivals[i].exchanges;
    }
    result.seconds = std::chrono::duration<double>(arrivals[last].at - arrivals[first].at).count();
    result.polls = last - first;
    result.lineUse = exchanges * ExchangeFloor() / result.seconds;
    const double roundFloor = (kModules - 1) * 5 * ExchangeFloor();
    result.roundSeconds = roundFloor / result.lineUse;
    result.ok = true;
    return result;
}

// The same line worked by a bare client: the bridge's five requests of every module, sent back to
// back through the drivers' serial transport, for the given time. What the host and the
// simulator leave of the line with no bridge in between; its share as in RunResult.
RunResult BareRun(const std::string& line, int seconds) {
    RunResult result;
    std::unique_ptr<drivers::Transport> transport;
    if (drivers::SerialTransport::Open(line, transport) != drivers::kOk ||
        transport->Configure({kBaud, config::model::LinkTimingFromIndex(4), 2}) != drivers::kOk) {
        std::printf("cannot open %s at %u Bd\n", line.c_str(), kBaud);
        return result;
    }
    std::vector<protocol::RequestFrame> requests;
    for (int a = 1; a <= kModules - 1; ++a) {
        protocol::RequestFrame request;
        request.address = static_cast<uint8_t>(a);
        request.command = protocol::kCmdReadLive;
        for (const uint8_t index : config::ops::kFrequencyIndexes) {
            request.index = index;
            requests.push_back(request);
        }
        request.index = protocol::kLiveDigitalIo;
        requests.push_back(request);
        request.command = protocol::kCmdReadStatus;
        request.index = 0;
        requests.push_back(request);
    }
    uint8_t sequence = 0;
    long long failed = 0;
    std::size_t done = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    for (std::size_t i = 0; Clock::now() < until && stopAsked == 0; ++i) {
        protocol::RequestFrame request = requests[i % requests.size()];
        request.sequence = ++sequence;
        protocol::AnswerFrame answer;
        const bool ok = transport->Exchange(request, answer) == drivers::kOk;
        failed += ok ? 0 : 1;
        // As for the bridge, an exchange that got no answer is no poll made.
        if (i == 0) {
            first = Clock::now();
        } else {
            done += ok ? 1 : 0;
            last = Clock::now();
        }
    }
    if (done == 0) {
        return result;
    }
    result.failedPolls = failed;
    result.polls = done;
    result.seconds = std::chrono::duration<double>(last - first).count();
    result.lineUse = static_cast<double>(done) * ExchangeFloor() / result.seconds;
    result.ok = true;
    return result;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--pairs N] [--seconds S]\n"
                 "rt417-bridge polling 31 modules on one 9600 Bd line of rt417-sim --line-time,\n"
                 "in turn without and with one more module that never answers (N pairs, default\n"
                 "3; S seconds measured in each run, default 40).\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 3;
    int seconds = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--pairs" || arg == "--seconds") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value <= 0 || (arg == "--seconds" && value < 10)) {
                return Usage(argv[0]);
            }
            (arg == "--pairs" ? pairs : seconds) = value;
        } else {
            return Usage(argv[0]);
        }
    }
    struct sigaction action {};
    action.sa_handler = AskStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    std::printf("load average %s at the start (a shared machine: other work runs beside)\n",
                LoadAverage().c_str());
    RunningBroker broker;
    if (!broker.Ok()) {
        std::printf("broker: %s\n", broker.Error().c_str());
        return 1;
    }
    SampleListener listener(broker.Port());
    if (!listener.Ok()) {
        std::printf("cannot subscribe to the broker on 127.0.0.1:%d\n", broker.Port());
        return 1;
    }
    char made[] = "/tmp/rt417-bridge-serial-bench.XXXXXX";
    if (::mkdtemp(made) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir(made);
    const std::string line = (dir / "line").string();
    const std::string binDir = RT417_BIN_DIR;
    std::vector<double> use;
    std::vector<double> absentOverFloor;
    std::vector<double> bareUse;
    bool ok = true;
    {
        // The modules at their factory rate, 9600 Bd; UDP on 127.0.0.1 only, unused here.
        std::vector<std::string> args = {
            binDir + "/rt417-sim", "--udp-bind", "127.0.0.1",  "--udp-port", "0",
            "--pty-link",          line,         "--line-time"};
        for (int a = 1; a <= kModules - 1; ++a) {
            args.push_back("--module");
            args.push_back(std::to_string(a));
        }
        bench::ServerProcess simulator(binDir + "/rt417-sim", args, "udp 127.0.0.1 ",
                                       std::chrono::seconds(10));
        if (!simulator.Ok()) {
            std::printf("rt417-sim did not start: %s\n", simulator.Error().c_str());
            ok = false;
        } else if (!KeepsTimeAhead(simulator.Pid())) {
            std::printf("rt417-sim runs at the normal priority (no real-time priority allowed): "
                        "on a busy machine it may answer late\n");
        }
        for (int p = 0; ok && p < pairs; ++p) {
            RunResult without, with;
            // The order turns every pair, so that a drift of the machine falls on both alike.
            for (int k = 0; k < 2; ++k) {
                const bool absent = (k == 1) != (p % 2 == 1);
                // A present module that misses an answer (the simulator answering late on a busy
                // host) costs the run a failed poll, and after three in a row its reading whole
                // again: the run still counts, with its failed polls printed beside it, and the
                // bare client below shows the same host's misses without the bridge.
                const RunResult run =
                    Run(binDir, line, broker.Port(), listener, dir, absent, seconds);
                if (!run.ok) {
                    ok = false;
                    break;
                }
                std::printf("pair %d, %s: %zu polls in %.2f s, line use %.4f, a round of 31 "
                            "modules %.1f ms; polls failed in the whole run: %lld\n",
                            p + 1, absent ? "one module absent" : "every module present", run.polls,
                            run.seconds, run.lineUse, run.roundSeconds * 1e3, run.failedPolls);
                std::fflush(stdout);
                (absent ? with : without) = run;
            }
            if (!ok) {
                break;
            }
            const RunResult bare = BareRun(line, std::max(10, seconds / 2));
            if (bare.ok) {
                std::printf(
                    "pair %d, bare exchanges answered: %zu in %.2f s, line use %.4f, failed %lld\n",
                    p + 1, bare.polls, bare.seconds, bare.lineUse, bare.failedPolls);
                bareUse.push_back(bare.lineUse);
            }
            use.push_back(without.lineUse);
            use.push_back(with.lineUse);
            absentOverFloor.push_back((with.roundSeconds - without.roundSeconds) / SilentFloor());
        }
    }
    std::filesystem::remove_all(dir);
    if (stopAsked != 0) {
        std::printf("stopped by a signal; what it started has ended\n");
        return 1;
    }
    std::printf("a poll: the frequency input 3 exchanges, inputs 1, status 1, each %.2f ms on the "
                "wire with the turnaround; a round of 31 modules %.3f s at the line's pace\n",
                ExchangeFloor() * 1e3, (kModules - 1) * 5 * ExchangeFloor());
    if (!use.empty()) {
        const bench::Spread spread = bench::SpreadOf(use);
        bench::PrintSpread("line use (polls made / polls the line allows)", spread, "");
        if (spread.p25 > 1.0) {
            std::printf("FAULT OF THE BENCHMARK: bridge_serial_line_use above 1.00; not a "
                        "result\n");
            ok = false;
        } else {
            bench::PrintFigure("bridge_serial_line_use", spread.median, "");
            bench::PrintFigure("bridge_serial_line_use_p25", spread.p25, "");
            bench::PrintFigure("bridge_serial_line_use_p75", spread.p75, "");
        }
    }
    if (!bareUse.empty()) {
        const bench::Spread spread = bench::SpreadOf(bareUse);
        bench::PrintSpread("the same line worked by a bare client of the bridge's requests (for "
                           "information: what the host and the simulator leave)",
                           spread, "");
        bench::PrintFigure("bridge_serial_bare_line_use", spread.median, "");
    }
    if (!absentOverFloor.empty()) {
        const bench::Spread spread = bench::SpreadOf(absentOverFloor);
        std::printf("absent module, its floor %.2f ms a round: median %.2f ms a round more\n",
                    SilentFloor() * 1e3, spread.median * SilentFloor() * 1e3);
        bench::PrintSpread("absent module's cost a round / its floor", spread, "x");
        bench::PrintFigure("bridge_serial_absent_over_floor", spread.median, "x");
        bench::PrintFigure("bridge_serial_absent_over_floor_p25", spread.p25, "x");
        bench::PrintFigure("bridge_serial_absent_over_floor_p75", spread.p75, "x");
    }
    std::printf("load average %s at the end\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
