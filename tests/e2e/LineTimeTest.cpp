// The serial driver against a simulator that keeps a real line's time: the answer's first byte
// is awaited only as long as the line needs, so the waits must still cover a module that answers
// at the very end of its turnaround, and a USB converter that holds the bytes back.

#include "tests/fixtures/RunningSimulator.h"

#include "config/model/BaudTable.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/SerialTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

protocol::RequestFrame IdentRequest(uint8_t address) {
    protocol::RequestFrame request;
    request.address = address;
    request.sequence = 3;
    request.command = 200;
    return request;
}

microseconds WireTime(std::size_t bytes, uint32_t baud) {
    return microseconds(bytes * 10 * 1000000 / baud);
}

struct LineRun {
    uint32_t code = 0;
    microseconds took{};
    std::chrono::steady_clock::time_point start{}; // just before the request went out
};

// One exchange with the module at address 1, on a transport opened on the simulator's terminal.
LineRun ExchangeOnce(fixtures::RunningSimulator& module, uint8_t baudIndex, uint8_t address,
                     milliseconds converterLatency) {
    std::unique_ptr<drivers::Transport> transport;
    LineRun run;
    run.code = drivers::SerialTransport::Open(module.PtyPath(), transport, converterLatency);
    if (run.code != drivers::kOk) {
        return run;
    }
    run.code = transport->Configure({config::model::BaudRateFromIndex(baudIndex),
                                     config::model::LinkTimingFromIndex(baudIndex), 2});
    if (run.code != drivers::kOk) {
        return run;
    }
    protocol::AnswerFrame answer;
    run.start = std::chrono::steady_clock::now();
    run.code = transport->Exchange(IdentRequest(address), answer);
    run.took =
        std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - run.start);
    return run;
}

fixtures::RunningSimulator::Options PacedModule(uint8_t baudIndex, milliseconds turnaround) {
    fixtures::RunningSimulator::Options options;
    options.pty = true;
    options.lineTime = true;
    options.turnaround = turnaround;
    options.modules = {fixtures::RunningSimulator::At(1, baudIndex)};
    return options;
}

// On a busy host the simulator may itself send later than the line's time; such a try shows
// nothing about the driver and is made again. So is a try that the host's pseudo-terminal held
// back: its layer hands the bytes on from a kernel worker, which a loaded host may wake late,
// and nothing outside the kernel sees it. A wait that is too short misses every try; the driver
// must find the answer in at least one try whose simulator kept the line's time.
constexpr microseconds kSimulatorOnTime{300};
constexpr int kTries = 20;

// Whether the simulator kept the line's time in run: it read the request as it went out and sent
// the answer's first byte when the line would have delivered it (since the last reset).
bool SimulatorOnTime(fixtures::RunningSimulator& module, const LineRun& run) {
    const auto read = module->FirstReadSinceReset();
    return module->LineLateness() <= kSimulatorOnTime && read &&
           *read - run.start <= kSimulatorOnTime;
}

// Exchanges with the module at address 1 until one, made on time, is answered; the codes of the
// on-time tries that were not, for the failure's message.
struct OnTimeTries {
    std::optional<LineRun> answered;
    std::vector<uint32_t> missed;
};

OnTimeTries TryUntilAnswered(fixtures::RunningSimulator& module, uint8_t baudIndex,
                             milliseconds converterLatency, microseconds settle) {
    OnTimeTries tries;
    for (int attempt = 0; attempt < kTries && !tries.answered; ++attempt) {
        module->ResetLineLateness();
        const LineRun run = ExchangeOnce(module, baudIndex, 1, converterLatency);
        const bool onTime = SimulatorOnTime(module, run);
        if (onTime && run.code == drivers::kOk) {
            tries.answered = run;
            continue;
        }
        if (onTime) {
            tries.missed.push_back(run.code);
        }
        // Its answer may still be on the way: let it pass before the next try.
        std::this_thread::sleep_for(settle);
    }
    return tries;
}

std::string Codes(const std::vector<uint32_t>& codes) {
    std::string text;
    for (const uint32_t code : codes) {
        text += (text.empty() ? "" : ", ") + std::to_string(code);
    }
    return text.empty() ? "none" : text;
}

TEST(LineTime, ModuleAnsweringAtTheEndOfItsTurnaroundIsFound) {
    for (const uint8_t baudIndex : {uint8_t{0}, uint8_t{4}, uint8_t{8}}) {
        const uint32_t baud = config::model::BaudRateFromIndex(baudIndex);
        fixtures::RunningSimulator module(PacedModule(baudIndex, drivers::kModuleTurnaround));
        ASSERT_TRUE(module.Ok()) << module.Error();

        const OnTimeTries tries = TryUntilAnswered(
            module, baudIndex, {}, WireTime(protocol::kAnswerSize, baud) + milliseconds(50));
        ASSERT_TRUE(tries.answered) << "no on-time try answered at " << baud
                                    << " Bd; codes of the on-time tries: " << Codes(tries.missed);
        // The simulator kept the line's time: both frames on the wire and the turnaround.
        EXPECT_GE(tries.answered->took,
                  WireTime(protocol::kRequestSize + protocol::kAnswerSize, baud) +
                      drivers::kModuleTurnaround)
            << baud << " Bd";

        // Nobody at address 2: given up once the first byte's time has passed, not before.
        const LineRun silent = ExchangeOnce(module, baudIndex, 2, {});
        EXPECT_EQ(silent.code, drivers::kNoAnswer) << baud << " Bd";
        EXPECT_GE(silent.took,
                  WireTime(protocol::kRequestSize + 1, baud) + drivers::kModuleTurnaround)
            << baud << " Bd";
    }
}

// A converter whose latency timer stays at 16 ms passes the answer on that much later, as if the
// module's turnaround were 16 ms longer.
TEST(LineTime, UsbConverterHoldingBytesBackKeepsTheMarginItNeeds) {
    const milliseconds held{16};
    for (const uint8_t baudIndex : {uint8_t{4}, uint8_t{8}}) {
        const uint32_t baud = config::model::BaudRateFromIndex(baudIndex);
        fixtures::RunningSimulator module(
            PacedModule(baudIndex, drivers::kModuleTurnaround + held));
        ASSERT_TRUE(module.Ok()) << module.Error();

        const OnTimeTries tries =
            TryUntilAnswered(module, baudIndex, held, held + milliseconds(50));
        EXPECT_TRUE(tries.answered) << "no on-time try answered at " << baud
                                    << " Bd; codes of the on-time tries: " << Codes(tries.missed);
        // Counted as a UART, the same line misses the module.
        EXPECT_EQ(ExchangeOnce(module, baudIndex, 1, {}).code, drivers::kNoAnswer) << baud << " Bd";
    }
}

} // namespace
