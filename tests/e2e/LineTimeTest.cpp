// The serial driver against a simulator that keeps a real line's time: the answer's first byte
// is awaited only as long as the line needs, so the waits must still cover a module that answers
// at the very end of its turnaround, and a USB converter that holds the bytes back.

#include "tests/fixtures/RunningSimulator.h"

#include "config/model/BaudTable.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/SerialTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
// nothing about the driver and is made again. The driver must find every answer that came on time.
constexpr microseconds kSimulatorOnTime{300};
constexpr int kTries = 20;

// Whether the simulator kept the line's time in run: it read the request as it went out and sent
// the answer's first byte when the line would have delivered it (since the last reset).
bool SimulatorOnTime(fixtures::RunningSimulator& module, const LineRun& run) {
    const auto read = module->FirstReadSinceReset();
    return module->LineLateness() <= kSimulatorOnTime && read &&
           *read - run.start <= kSimulatorOnTime;
}

TEST(LineTime, ModuleAnsweringAtTheEndOfItsTurnaroundIsFound) {
    for (const uint8_t baudIndex : {uint8_t{0}, uint8_t{4}, uint8_t{8}}) {
        const uint32_t baud = config::model::BaudRateFromIndex(baudIndex);
        fixtures::RunningSimulator module(PacedModule(baudIndex, drivers::kModuleTurnaround));
        ASSERT_TRUE(module.Ok()) << module.Error();

        bool onTime = false;
        for (int attempt = 0; attempt < kTries && !onTime; ++attempt) {
            module->ResetLineLateness();
            const LineRun answered = ExchangeOnce(module, baudIndex, 1, {});
            onTime = SimulatorOnTime(module, answered);
            if (!onTime) {
                // Its answer may still be on the way: let it pass before the next try.
                std::this_thread::sleep_for(WireTime(protocol::kAnswerSize, baud) +
                                            milliseconds(50));
                continue;
            }
            EXPECT_EQ(answered.code, drivers::kOk) << baud << " Bd";
            // The simulator kept the line's time: both frames on the wire and the turnaround.
            EXPECT_GE(answered.took,
                      WireTime(protocol::kRequestSize + protocol::kAnswerSize, baud) +
                          drivers::kModuleTurnaround)
                << baud << " Bd";
        }
        EXPECT_TRUE(onTime) << "the simulator never kept the line's time at " << baud << " Bd";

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

        bool onTime = false;
        for (int attempt = 0; attempt < kTries && !onTime; ++attempt) {
            module->ResetLineLateness();
            const LineRun answered = ExchangeOnce(module, baudIndex, 1, held);
            onTime = SimulatorOnTime(module, answered);
            if (onTime) {
                EXPECT_EQ(answered.code, drivers::kOk) << baud << " Bd";
            } else {
                std::this_thread::sleep_for(held + milliseconds(50));
            }
        }
        EXPECT_TRUE(onTime) << "the simulator never kept the line's time at " << baud << " Bd";
        // Counted as a UART, the same line misses the module.
        EXPECT_EQ(ExchangeOnce(module, baudIndex, 1, {}).code, drivers::kNoAnswer) << baud << " Bd";
    }
}

} // namespace
