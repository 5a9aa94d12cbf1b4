// The serial link against the line's own time, on rt417-sim's pseudo-terminal keeping a real
// line's time (--line-time: every byte 10 bit times each way, the module's 5 ms turnaround). The
// floors are the line's time itself, computed, not measured: whatever the driver adds on top of
// it is what the figures show.
//
//   silent address   an identification read at an address nobody answers, through the serial
//                    transport of the driver libraries (LSER418.DLL and kin)
//     floor          the request and the answer's first byte on the wire, and the turnaround:
//                    13 bytes of 10 bits + 5 ms (18.5 ms at 9600 Bd, 221.7 ms at 600 Bd)
//   exchange         the same read answered by the module at address 1
//     floor          both frames on the wire and the turnaround: 23 bytes + 5 ms (29.0 ms)
//   scan             rt417ctl scan --bauds all through LSER418.DLL, run as a program, of a slice
//                    of the addresses (16 of 256, with the module among them) at all nine rates:
//                    every address costs the same at a rate, so the slice's ratio is the whole
//                    scan's; its time is also given extrapolated to 256 addresses
//     floor          computed alike for the slice: each silent attempt as above, the module's
//                    three identification reads as three exchanges
//
// Each figure is the median ratio of its samples with their quartiles. The machine may be shared
// with other work; the load average is printed at start and end.

#include "bench/ChildProcess.h"
#include "bench/Figure.h"
#include "bench/ServerProcess.h"
#include "config/model/BaudTable.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/SerialTransport.h"
#include "protocol/Frame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kModuleAddress = 1;
constexpr uint8_t kSilentAddress = 2;
constexpr int kScanAddresses = 16;
constexpr double kTurnaroundS = 0.005;

double WireSeconds(double bytes, uint32_t baud) {
    return bytes * 10.0 / baud;
}

double SilentFloor(uint32_t baud) {
    return WireSeconds(protocol::kRequestSize + 1, baud) + kTurnaroundS;
}

double ExchangeFloor(uint32_t baud) {
    return WireSeconds(protocol::kRequestSize + protocol::kAnswerSize, baud) + kTurnaroundS;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

protocol::RequestFrame IdentRequest(uint8_t address, uint8_t sequence) {
    protocol::RequestFrame request;
    request.address = address;
    request.sequence = sequence;
    request.command = 200;
    return request;
}

// Seconds one exchange took, or a negative value when its outcome was not the expected one.
double TimedExchange(drivers::Transport& transport, uint8_t address, uint8_t sequence,
                     uint32_t expected) {
    protocol::AnswerFrame answer;
    const auto start = Clock::now();
    const uint32_t code = transport.Exchange(IdentRequest(address, sequence), answer);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    return code == expected ? took : -1.0;
}

bool Report(const std::string& key, const std::vector<double>& ratios, const char* what) {
    if (ratios.empty()) {
        std::printf("%s: not measured\n", key.c_str());
        return false;
    }
    const bench::Spread spread = bench::SpreadOf(ratios);
    bench::PrintSpread(what, spread, "x its floor");
    return bench::ReportOverFloor(key, spread);
}

// Silent and answered exchanges at one baud index, interleaved: a silent one, then (when asked)
// an answered one.
bool MeasureExchanges(const std::string& line, uint8_t baudIndex, int samples, bool answered) {
    const uint32_t baud = config::model::BaudRateFromIndex(baudIndex);
    std::unique_ptr<drivers::Transport> transport;
    if (drivers::SerialTransport::Open(line, transport) != drivers::kOk ||
        transport->Configure({baud, config::model::LinkTimingFromIndex(baudIndex), 2}) !=
            drivers::kOk) {
        std::printf("cannot open %s at %u Bd\n", line.c_str(), baud);
        return false;
    }
    std::vector<double> silent, exchanged;
    uint8_t sequence = 0;
    int missed = 0;
    for (int i = 0; i < samples; ++i) {
        const double s = TimedExchange(*transport, kSilentAddress, ++sequence, drivers::kNoAnswer);
        if (s > 0) {
            silent.push_back(s / SilentFloor(baud));
        }
        if (answered) {
            const double a = TimedExchange(*transport, kModuleAddress, ++sequence, drivers::kOk);
            if (a > 0) {
                exchanged.push_back(a / ExchangeFloor(baud));
            } else {
                ++missed;
            }
        }
    }
    const std::string rate = std::to_string(baud);
    std::printf("%u Bd: silent address floor %.2f ms, exchange floor %.2f ms\n", baud,
                SilentFloor(baud) * 1e3, ExchangeFloor(baud) * 1e3);
    if (answered) {
        std::printf("answered reads missed: %d of %d (left out of the ratio)\n", missed, samples);
    }
    bool ok = Report("serial_silent_address_over_floor_" + rate, silent,
                     ("silent address, " + rate + " Bd").c_str());
    if (answered) {
        ok = Report("serial_exchange_over_floor_" + rate, exchanged,
                    ("answered exchange, " + rate + " Bd").c_str()) &&
             ok;
    }
    return ok;
}

// The floor of a scan of kScanAddresses addresses at every rate, with the module answering its
// three identification reads at its own rate.
double ScanFloor(uint8_t moduleBaudIndex) {
    double floor = 0.0;
    for (uint8_t index = 0; index < config::model::kBaudIndexCount; ++index) {
        const uint32_t baud = config::model::BaudRateFromIndex(index);
        const int silent = index == moduleBaudIndex ? kScanAddresses - 1 : kScanAddresses;
        floor += silent * SilentFloor(baud);
        if (index == moduleBaudIndex) {
            floor += 3 * ExchangeFloor(baud);
        }
    }
    return floor;
}

bool MeasureScan(const std::string& binDir, const std::string& line, int samples) {
    const double floor = ScanFloor(config::model::kFallbackBaudIndex);
    std::vector<double> ratios;
    std::vector<double> seconds;
    for (int i = 0; i < samples; ++i) {
        const bench::ChildRun run =
            bench::RunChild(binDir + "/rt417ctl",
                            {binDir + "/rt417ctl", "--link", "com:1", "scan", "--addresses",
                             "0-" + std::to_string(kScanAddresses - 1), "--bauds", "all"},
                            {"RT417_LSER418_COM1=" + line}, std::chrono::minutes(2));
        if (!run.Succeeded() || run.output.find("adresa 1, 9600 Bd") == std::string::npos) {
            std::printf("rt417ctl scan failed: %s%s\n", run.error.c_str(), run.output.c_str());
            continue;
        }
        const double took = static_cast<double>(run.endNs - run.startNs) / 1e9;
        seconds.push_back(took);
        ratios.push_back(took / floor);
    }
    if (seconds.empty()) {
        return Report("scan_all_rates_over_floor", ratios, "scan");
    }
    const bench::Spread spread = bench::SpreadOf(seconds);
    std::printf("scan of %d addresses at 9 rates: median %.2f s against a floor of %.2f s; "
                "256 addresses, extrapolated: %.0f s against %.0f s\n",
                kScanAddresses, spread.median, floor, spread.median * 256 / kScanAddresses,
                floor * 256 / kScanAddresses);
    return Report("scan_all_rates_over_floor", ratios, "scan of all rates");
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--samples N] [--scans N]\n"
                 "The serial link against the line's own time on rt417-sim --line-time.\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int samples = 40;
    int scans = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--samples" || arg == "--scans") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value <= 0) {
                return Usage(argv[0]);
            }
            (arg == "--samples" ? samples : scans) = value;
        } else {
            return Usage(argv[0]);
        }
    }
    std::printf("load average %s at the start (a shared machine: other work runs beside)\n",
                LoadAverage().c_str());
    char dir[] = "/tmp/rt417-serial-bench.XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string line = std::string(dir) + "/line";
    const std::string binDir = RT417_BIN_DIR;
    bool ok = false;
    {
        // The module at its factory rate, 9600 Bd; UDP on 127.0.0.1 only, unused here.
        bench::ServerProcess simulator(binDir + "/rt417-sim",
                                       {binDir + "/rt417-sim", "--udp-bind", "127.0.0.1",
                                        "--udp-port", "0", "--pty-link", line, "--line-time",
                                        "--module", "1"},
                                       "udp 127.0.0.1 ", std::chrono::seconds(10));
        if (!simulator.Ok()) {
            std::printf("rt417-sim did not start: %s\n", simulator.Error().c_str());
        } else {
            // The module answers at 9600 Bd only: at 600 Bd every address is silent.
            ok = MeasureExchanges(line, 4, samples, true);
            ok = MeasureExchanges(line, 0, std::max(samples / 4, 5), false) && ok;
            ok = MeasureScan(binDir, line, scans) && ok;
        }
    }
    ::unlink(line.c_str());
    ::rmdir(dir);
    std::printf("load average %s at the end\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}
