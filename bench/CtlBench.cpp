// rt417ctl against its floors, on 127.0.0.1, in interleaved pairs so that the load of a shared
// machine falls on both sides of each pair alike.
//
//   scan         rt417ctl scan of addresses 0-255 over UDP with --timeout 20, run as a program,
//                against one simulated module at address 1 (255 addresses time out)
//     floor      the same requests sent bare from this process to the same simulator, each
//                waiting for its answer or its 20 ms
//     target     at most 1.1 x the sum of its time-outs (255 x 20 ms)
//   config show  the command's own work (link opened, module identified, the whole
//                configuration read and printed as a profile), run in this process
//     floor      its transactions (3 identification reads, one read per register) sent bare
//     target     at most 1.2 x its bare transactions. Opening and closing the link loads and
//                unloads the driver library, which no bare exchange does and which costs about
//                half of the 34 exchanges on 127.0.0.1: it is timed on its own in each pair
//                (LinkInit, LinkSetConfig, LinkDone) and reported, and the figure held against
//                the target is the command less that time.
//
// Each figure is the median of the pairs' ratios, with the least and greatest beside it.

#include "bench/ChildProcess.h"
#include "bench/Figure.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/LinkSetup.h"
#include "config/model/TransferPlan.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "platform/FileDescriptor.h"
#include "protocol/Frame.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/UdpFrameClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kTimeoutMs = 20;
constexpr int kScanPairs = 5;
constexpr int kShowPairs = 200;

double Seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

// Requests as frames with nothing around them, each with the next sequence number.
class BareLink {
public:
    explicit BareLink(uint16_t port) : client_(port) {}
    // Waits that end at their time-out to the millisecond, as the driver's do.
    void KeepExactTimeouts() { client_.KeepExactTimeouts(); }
    // One request; true when its answer came within timeoutMs.
    bool Exchange(uint8_t address, uint8_t command, uint8_t index, std::array<uint8_t, 5> d,
                  int timeoutMs) {
        protocol::RequestFrame request;
        request.address = address;
        request.sequence = ++sequence_;
        request.command = command;
        request.index = index;
        request.d = d;
        return client_.Exchange(request, timeoutMs);
    }

private:
    testsupport::UdpFrameClient client_;
    uint8_t sequence_ = 0;
};

struct Ratios {
    std::vector<double> values;
    void Report(const std::string& key, double target) const {
        if (values.empty()) {
            std::printf("%s: not measured\n", key.c_str());
            return;
        }
        const double least = *std::min_element(values.begin(), values.end());
        const double greatest = *std::max_element(values.begin(), values.end());
        const double median = bench::Summarise(values).median;
        std::printf("%s = %.3f (least %.3f, greatest %.3f, %zu pairs", key.c_str(), median, least,
                    greatest, values.size());
        if (target > 0) {
            std::printf("; target at most %.2f", target);
        }
        std::printf(")\n");
        bench::PrintFigure(key, median, "x");
    }
};

// The identification reads of one address, as the scan makes them: the first one tells
// whether a module is there.
void BareScan(BareLink& link) {
    for (unsigned address = 0; address <= 255; ++address) {
        if (link.Exchange(static_cast<uint8_t>(address), protocol::kCmdIdentRead, 0, {},
                          kTimeoutMs)) {
            link.Exchange(static_cast<uint8_t>(address), protocol::kCmdIdentRead, 1, {},
                          kTimeoutMs);
            link.Exchange(static_cast<uint8_t>(address), protocol::kCmdIdentRead, 2, {},
                          kTimeoutMs);
        }
    }
}

void MeasureScan(fixtures::RunningSimulator& module) {
    const std::string ctl = std::string(RT417_BIN_DIR) + "/rt417ctl";
    const std::vector<std::string> args = {ctl,
                                           "--link",
                                           "lan:127.0.0.1:" + std::to_string(module.Port()),
                                           "scan",
                                           "--addresses",
                                           "0-255",
                                           "--timeout",
                                           std::to_string(kTimeoutMs)};
    // 255 addresses without a module, each one time-out.
    const double timeouts = 255 * kTimeoutMs / 1000.0;
    BareLink bare(module.Port());
    bare.KeepExactTimeouts();
    Ratios overTimeouts;
    Ratios overBare;
    for (int pair = 0; pair < kScanPairs; ++pair) {
        const bench::ChildRun run = bench::RunChild(ctl, args, {}, std::chrono::seconds(60));
        if (!run.Succeeded() || run.output.find("adresa 1, ") == std::string::npos ||
            run.output.find(": RT417SIM") == std::string::npos) {
            std::printf("scan failed: %s%s\n", run.error.c_str(), run.output.c_str());
            return;
        }
        const int64_t start = bench::MonotonicNanoseconds();
        BareScan(bare);
        const double bareSeconds = Seconds(bench::MonotonicNanoseconds() - start);
        const double scanSeconds = Seconds(run.endNs - run.startNs);
        std::printf("pair %d: scan %.3f s, bare %.3f s, time-outs %.3f s\n", pair + 1, scanSeconds,
                    bareSeconds, timeouts);
        overTimeouts.values.push_back(scanSeconds / timeouts);
        overBare.values.push_back(scanSeconds / bareSeconds);
    }
    overTimeouts.Report("ctl_scan_over_timeouts", 1.1);
    overBare.Report("ctl_scan_over_bare", 1.1);
}

// What config show sends: the identification, then one read per register of every setting.
void BareConfigShow(BareLink& link) {
    for (uint8_t index = 0; index < 3; ++index) {
        link.Exchange(1, protocol::kCmdIdentRead, index, {}, 1000);
    }
    for (const config::model::TransferStep& step : config::model::WholeConfigurationPlan().steps) {
        const uint8_t reg = step.Register();
        link.Exchange(1, protocol::kCmdRegisterRead, 0, {0, reg, reg, 0, 0}, 1000);
    }
}

void MeasureConfigShow(fixtures::RunningSimulator& module) {
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    const std::string link = "lan:127.0.0.1:" + std::to_string(module.Port());
    const char* argv[] = {"rt417ctl", "--link", link.c_str(), "--address", "1", "config", "show"};
    cli::Options options;
    std::ostringstream ignored;
    if (cli::ParseCommandLine(7, argv, options, ignored, ignored)) {
        std::printf("config show: command line refused\n");
        return;
    }
    data::TData record;
    std::string error;
    if (!cli::MakeLinkRecord(options.link, record, error)) {
        std::printf("config show: %s\n", error.c_str());
        return;
    }
    static const char kLoopback[] = "127.0.0.1";
    driver_abi::OpenCells cells{};
    cells[0] = reinterpret_cast<intptr_t>(kLoopback);
    cells[1] = module.Port();
    cells[2] = static_cast<intptr_t>(record.UdpTimeout);
    BareLink bare(module.Port());
    Ratios whole;
    Ratios lessOpening;
    std::vector<double> showUs;
    std::vector<double> bareUs;
    std::vector<double> openingUs;
    for (int pair = -1; pair < kShowPairs; ++pair) { // the first pair warms every side up
        std::ostringstream out;
        std::ostringstream err;
        const int64_t start = bench::MonotonicNanoseconds();
        const int status = cli::RunCommand(options, record, out, err);
        const int64_t shown = bench::MonotonicNanoseconds();
        BareConfigShow(bare);
        const int64_t bared = bench::MonotonicNanoseconds();
        uint32_t handle = 0;
        links::LinkInit(data::kLinkLan, &handle, cells);
        links::LinkSetConfig(data::kLinkLan, handle, 9600, 13, 2);
        links::LinkDone(data::kLinkLan, &handle);
        const int64_t end = bench::MonotonicNanoseconds();
        if (status != 0) {
            std::printf("config show failed: %s\n", err.str().c_str());
            return;
        }
        if (pair < 0) {
            continue;
        }
        const double show = static_cast<double>(shown - start);
        const double bareTime = static_cast<double>(bared - shown);
        const double opening = static_cast<double>(end - bared);
        whole.values.push_back(show / bareTime);
        lessOpening.values.push_back((show - opening) / bareTime);
        showUs.push_back(show / 1e3);
        bareUs.push_back(bareTime / 1e3);
        openingUs.push_back(opening / 1e3);
    }
    std::printf("medians: config show %.0f us, bare transactions %.0f us, link opened and "
                "closed %.0f us\n",
                bench::Summarise(showUs).median, bench::Summarise(bareUs).median,
                bench::Summarise(openingUs).median);
    whole.Report("ctl_config_show_with_driver_load_over_bare", 0);
    lessOpening.Report("ctl_config_show_over_bare", 1.2);
}

} // namespace

// --show-only or --scan-only runs one of the two.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    fixtures::RunningSimulator module;
    if (!module.Ok()) {
        std::printf("simulator did not start: %s\n", module.Error().c_str());
        return 1;
    }
    if (only != "--scan-only") {
        MeasureConfigShow(module);
    }
    if (only != "--show-only") {
        MeasureScan(module);
    }
    return 0;
}
