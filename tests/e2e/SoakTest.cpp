// 20,000 transactions over UDP while 5 % of the answers are spoilt (1 % of each kind): every
// answer the driver accepts must be the right one. Register writes are read back against a
// shadow copy; a write whose answer was spoilt is repeated until it is confirmed, since the
// module may or may not have carried it out.

#include "tests/support/DriverLink.h"

#include "drivers/core/DriverCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TEST(Soak, NoWrongAnswerAmongTwentyThousandTransactionsWithFivePercentFaults) {
    constexpr int kTransactions = 20000;
    constexpr uint32_t kUdpTimeoutMs = 20;
    fixtures::RunningSimulator::Options options;
    options.faults = sim::UniformFaults({0.01, 0});
    options.faults.lateMilliseconds = 30;
    options.faults.seed = 417;
    fixtures::RunningSimulator module(options);
    ASSERT_TRUE(module.Ok()) << module.Error();
    testsupport::DriverLink link(data::kLinkLan, module, kUdpTimeoutMs);
    ASSERT_EQ(link.InitResult(), 0u);

    sim::RegisterFile shadow = module->Registers();
    std::mt19937 random(4170);
    int transactions = 0;
    int mismatches = 0;
    std::map<uint32_t, int> failures;
    auto send = [&](uint8_t command, uint8_t reg, uint8_t value) {
        ++transactions;
        const testsupport::Transaction t = link.Send(command, 0, {0, reg, reg, value, value});
        if (t.result != 0) {
            ++failures[t.result];
        } else if (command == protocol::kCmdRegisterRead && (t.d[1] != reg || t.d[2] != reg)) {
            ++mismatches; // the answer to a read of another register
        }
        return t;
    };

    while (transactions < kTransactions) {
        // Registers 0-61: 62 refuses most values and 63 would only matter after a restart.
        const uint8_t reg = static_cast<uint8_t>(random() % 62);
        const uint8_t value = static_cast<uint8_t>(random());
        while (send(protocol::kCmdRegisterWrite, reg, value).result != 0) {
        }
        shadow[reg] = value;
        const uint8_t readReg = static_cast<uint8_t>(random() % 62);
        const testsupport::Transaction read = send(protocol::kCmdRegisterRead, readReg, 0);
        if (read.result == 0 && read.d[3] != shadow[readReg]) {
            ++mismatches;
        }
    }

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(module->Registers(), shadow);
    int failed = 0;
    for (const auto& [code, count] : failures) {
        EXPECT_TRUE(code == drivers::kNoAnswer || code == drivers::kBrokenAnswer)
            << "code " << code << " x" << count;
        failed += count;
    }
    // About 5 %: the faults were really there, and no extra failures came with them.
    EXPECT_GT(failed, transactions * 3 / 100);
    EXPECT_LT(failed, transactions * 7 / 100);
    const sim::SimulatorCounters counters = module->Counters();
    EXPECT_EQ(counters.answered, static_cast<uint64_t>(transactions));
    RecordProperty("transactions", transactions);
    RecordProperty("failed", failed);
}

} // namespace
