// How long one module transaction takes on 127.0.0.1, against the least the sockets can do with
// the same peer and frames, and against a well-known protocol library doing the same job.
//
//   ours     one register read: ModuleTransaction -> binding -> LKN1418.DLL -> UDP -> rt417-sim
//   floor    the same request frames to the same rt417-sim over a connected UDP socket: one
//            send, one poll and recv, the answer's size and sequence number checked
//   modbus   one holding-register read of libmodbus over TCP against its own server
//
// Each peer runs in a process of its own, as a user runs it (rt417-sim; this program started
// again with --modbus-server). The runs are interleaved in rounds, the order turning every
// round; each exchange is timed, and each ratio is the median over the rounds of the ratio of
// the runs' middle exchanges, printed with its spread, so that other work on a shared machine
// falls on both sides of a ratio alike. Beside the wall time each run's CPU time (user and
// system, of this thread) is taken, which other work on the machine barely moves; a ratio whose
// quartiles straddle 1.00 is reported as too noisy, not as a result.
//
// Usage: rt417_bench [--rounds R] [--exchanges N]
//        rt417_bench --side driver|floor --exchanges N
// The second form only runs N exchanges of one side against rt417-sim, for scripts/bench to
// count their system calls under strace.

#include "bench/BareUdpClient.h"
#include "bench/Figure.h"
#include "bench/ServerProcess.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "platform/FileDescriptor.h"
#include "protocol/Frame.h"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kModule = 1; // rt417-sim's address by factory default
constexpr uint8_t kAddressRegister = 63;
constexpr auto kStartLimit = std::chrono::seconds(10);
// The floor's request: the driver side's register read.
const BareUdpClient::Request kFloorRequest{
    kModule, protocol::kCmdRegisterRead, 0, {0, kAddressRegister, kAddressRegister, 0, 0}};

// One exchange; false when it failed, with why in error.
using Exchange = std::function<bool(std::string& error)>;

struct RunTime {
    double mean = -1.0;  // microseconds per exchange over the whole run; negative when one failed
    double median = 0.0; // microseconds of the run's middle exchange
    double cpu = 0.0;    // microseconds of CPU time (user + system) per exchange
};

// CPU time this thread has used, user and system, in microseconds.
double ThreadCpuMicroseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto micro = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

// A run of n exchanges, each timed on its own as well.
RunTime TimedRun(const Exchange& exchange, int n, std::vector<double>& each, std::string& error) {
    using Clock = std::chrono::steady_clock;
    each.resize(static_cast<std::size_t>(n));
    const double cpuStart = ThreadCpuMicroseconds();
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
    }
    RunTime run;
    run.cpu = (ThreadCpuMicroseconds() - cpuStart) / n;
    run.mean = std::chrono::duration<double, std::micro>(before - start).count() / n;
    std::nth_element(each.begin(), each.begin() + n / 2, each.end());
    run.median = each[static_cast<std::size_t>(n / 2)];
    return run;
}

// The register read of the tool, through the binding and the driver.
class DriverSide {
public:
    explicit DriverSide(uint16_t port) {
        links::LinkSetLibraryDirectory(RT417_BIN_DIR);
        static const char kLoopback[] = "127.0.0.1";
        driver_abi::OpenCells params{};
        params[0] = reinterpret_cast<intptr_t>(kLoopback);
        params[1] = port;
        params[2] = 1000;
        open_ = links::LinkInit(data::kLinkLan, &handle_, params) == 0 &&
                links::LinkSetConfig(data::kLinkLan, handle_, 9600, 13, 2) == 0;
    }
    ~DriverSide() { links::LinkDone(data::kLinkLan, &handle_); }
    DriverSide(const DriverSide&) = delete;
    DriverSide& operator=(const DriverSide&) = delete;

    bool Ok() const { return open_; }

    bool Exchange(std::string& error) {
        links::TransferBlock answer{};
        uint8_t d0 = 0, d1 = kAddressRegister, d2 = kAddressRegister, d3 = 0, d4 = 0, result = 0;
        links::ModuleTransaction(data::kLinkLan, handle_, kModule, protocol::kCmdRegisterRead, 0,
                                 d0, d1, d2, d3, d4, result, answer);
        if (result != 0 || d3 != kModule) {
            error = "register read through LKN1418 failed: code " + std::to_string(result);
            return false;
        }
        return true;
    }

private:
    uint32_t handle_ = 0;
    bool open_ = false;
};

struct ModbusFree {
    void operator()(modbus_t* context) const {
        modbus_close(context);
        modbus_free(context);
    }
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusFree>;

class ModbusSide {
public:
    explicit ModbusSide(uint16_t port) : context_(modbus_new_tcp("127.0.0.1", port)) {
        open_ = context_ && modbus_connect(context_.get()) == 0;
    }

    bool Ok() const { return open_; }

    bool Exchange(std::string& error) {
        uint16_t value = 0;
        if (modbus_read_registers(context_.get(), kAddressRegister, 1, &value) != 1 ||
            value != kModule) {
            error = std::string("libmodbus read failed: ") + modbus_strerror(errno);
            return false;
        }
        return true;
    }

private:
    ModbusContext context_;
    bool open_ = false;
};

// libmodbus's own TCP server on 127.0.0.1 with register 63 holding the module address, serving
// one client until it goes. Prints "port N" once listening.
int ServeModbus() {
    ModbusContext context(modbus_new_tcp("127.0.0.1", 0));
    const int listener = context ? modbus_tcp_listen(context.get(), 1) : -1;
    if (listener < 0) {
        std::fprintf(stderr, "libmodbus server did not listen\n");
        return 1;
    }
    platform::FileDescriptor listening(listener);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::unique_ptr<modbus_mapping_t, void (*)(modbus_mapping_t*)> mapping(
        modbus_mapping_new(0, 0, 64, 0), modbus_mapping_free);
    mapping->tab_registers[kAddressRegister] = kModule;
    std::printf("port %u\n", static_cast<unsigned>(ntohs(address.sin_port)));
    std::fflush(stdout);
    int socket = listener;
    if (modbus_tcp_accept(context.get(), &socket) < 0) {
        return 1;
    }
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int n = modbus_receive(context.get(), query);
        if (n > 0) {
            modbus_reply(context.get(), query, n, mapping.get());
        } else if (n < 0) {
            return 0; // the client closed
        }
    }
}

bool ReadCount(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 1 || parsed > 10'000'000) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 51;
    int exchanges = 1000;
    std::string only; // --side: one side's exchanges alone
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--modbus-server") {
            return ServeModbus();
        }
        if (option == "--side" && i + 1 < argc &&
            (std::string(argv[i + 1]) == "driver" || std::string(argv[i + 1]) == "floor")) {
            only = argv[++i];
            continue;
        }
        const bool known = option == "--rounds" || option == "--exchanges";
        if (!known || i + 1 >= argc ||
            !ReadCount(argv[++i], option == "--rounds" ? rounds : exchanges)) {
            std::fprintf(stderr,
                         "usage: %s [--rounds R] [--exchanges N]\n"
                         "       %s --side driver|floor --exchanges N\n",
                         argv[0], argv[0]);
            return 2;
        }
    }

    const ServerProcess module(std::string(RT417_BIN_DIR) + "/rt417-sim",
                               {"rt417-sim", "--udp-port", "0"}, "udp 127.0.0.1 ", kStartLimit);
    if (!module.Ok()) {
        std::fprintf(stderr, "rt417-sim: %s\n", module.Error().c_str());
        return 1;
    }
    if (!only.empty()) {
        std::string error;
        std::vector<double> each;
        bool done = false;
        if (only == "driver") {
            DriverSide driver(module.Port());
            done = driver.Ok() && TimedRun([&](std::string& e) { return driver.Exchange(e); },
                                           exchanges, each, error)
                                          .mean >= 0;
        } else {
            BareUdpClient floor(module.Port(), kFloorRequest);
            done = floor.Ok() && TimedRun([&](std::string& e) { return floor.Exchange(e); },
                                          exchanges, each, error)
                                         .mean >= 0;
        }
        if (!done) {
            std::fprintf(stderr, "%s side failed: %s\n", only.c_str(), error.c_str());
            return 1;
        }
        return 0;
    }
    const ServerProcess modbusServer(SelfPath(), {"rt417_bench", "--modbus-server"}, "port ",
                                     kStartLimit);
    if (!modbusServer.Ok()) {
        std::fprintf(stderr, "libmodbus server: %s\n", modbusServer.Error().c_str());
        return 1;
    }
    DriverSide driver(module.Port());
    BareUdpClient floor(module.Port(), kFloorRequest);
    ModbusSide modbus(modbusServer.Port());
    if (!driver.Ok() || !floor.Ok() || !modbus.Ok()) {
        std::fprintf(stderr, "a link did not open (driver %d, floor %d, libmodbus %d)\n",
                     driver.Ok(), floor.Ok(), modbus.Ok());
        return 1;
    }

    const std::array<Exchange, 3> sides = {
        [&](std::string& e) { return driver.Exchange(e); },
        [&](std::string& e) { return floor.Exchange(e); },
        [&](std::string& e) { return modbus.Exchange(e); },
    };
    const char* const names[] = {"register read via LKN1418", "bare UDP floor",
                                 "libmodbus over TCP"};
    std::string error;
    std::vector<double> each;
    // One uncounted round warms caches, the peers and the kernel's paths.
    for (const Exchange& side : sides) {
        if (TimedRun(side, std::max(exchanges / 4, 1), each, error).mean < 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::array<std::vector<double>, 3> means, middles, cpus;
    std::vector<double> overFloor, overModbus, typicalOverFloor, typicalOverModbus, cpuOverFloor;
    for (int round = 0; round < rounds; ++round) {
        std::array<RunTime, 3> run{};
        for (int k = 0; k < 3; ++k) {
            const int side = (round + k) % 3; // each side leads a third of the rounds
            run[side] = TimedRun(sides[side], exchanges, each, error);
            if (run[side].mean < 0) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            means[side].push_back(run[side].mean);
            middles[side].push_back(run[side].median);
            cpus[side].push_back(run[side].cpu);
        }
        if (run[1].cpu > 0) {
            cpuOverFloor.push_back(run[0].cpu / run[1].cpu);
        }
        overFloor.push_back(run[0].mean / run[1].mean);
        overModbus.push_back(run[0].mean / run[2].mean);
        typicalOverFloor.push_back(run[0].median / run[1].median);
        typicalOverModbus.push_back(run[0].median / run[2].median);
    }

    std::printf("%d rounds of %d exchanges per side, the order turning every round; peers "
                "rt417-sim and a libmodbus server, each a process of its own\n",
                rounds, exchanges);
    std::printf("time per exchange, middle exchange of each run:\n");
    for (int side = 0; side < 3; ++side) {
        PrintSpread(names[side], SpreadOf(middles[side]), "us");
    }
    std::printf("time per exchange, mean of each run:\n");
    for (int side = 0; side < 3; ++side) {
        PrintSpread(names[side], SpreadOf(means[side]), "us");
    }
    // The figures compare each run's middle exchange: what an exchange costs when nothing else
    // takes the CPU from it, which other work on a shared machine disturbs least. The ratio of
    // the runs' means (throughput, with every preemption in it) is shown beside them.
    const Spread floorRatio = SpreadOf(typicalOverFloor);
    const Spread modbusRatio = SpreadOf(typicalOverModbus);
    std::printf("CPU time per exchange (user + system), each run:\n");
    for (int side = 0; side < 3; ++side) {
        PrintSpread(names[side], SpreadOf(cpus[side]), "us");
    }
    std::printf("ratios of the middle exchange of the runs of one round (the figures):\n");
    PrintSpread("ours / floor", floorRatio, "x ");
    PrintSpread("ours / libmodbus", modbusRatio, "x ");
    std::printf("ratios of the mean exchange of the runs of one round (for comparison):\n");
    PrintSpread("ours / floor", SpreadOf(overFloor), "x ");
    PrintSpread("ours / libmodbus", SpreadOf(overModbus), "x ");

    std::printf("ratio of the CPU time of the runs of one round:\n");
    const bool cpuMeasured = !cpuOverFloor.empty();
    const Spread cpuRatio = cpuMeasured ? SpreadOf(cpuOverFloor) : Spread{};
    if (cpuMeasured) {
        PrintSpread("ours / floor", cpuRatio, "x ");
    }

    // The floor does less than the driver with the same peer and frames: a ratio below 1.00 is
    // noise or a fault of the measurement, never the driver beating it.
    int status = ReportOverFloor("transaction_lkn1418_over_udp_floor", floorRatio) ? 0 : 1;
    if (!cpuMeasured) {
        std::printf("CPU time not measured: the floor's runs took no measurable CPU time\n");
    } else if (!ReportOverFloor("transaction_lkn1418_cpu_over_udp_floor", cpuRatio)) {
        status = 1;
    }
    PrintFigure("transaction_lkn1418_over_libmodbus", modbusRatio.median, "x");
    PrintFigure("transaction_lkn1418_over_libmodbus_p25", modbusRatio.p25, "x");
    PrintFigure("transaction_lkn1418_over_libmodbus_p75", modbusRatio.p75, "x");
    return status;
}
