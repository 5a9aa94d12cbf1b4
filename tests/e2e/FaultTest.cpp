// Each fault the simulator injects reaches the tool as the driver code for it, and the link
// recovers at once: the next transaction gets its own answer, never a stale one.

#include "tests/support/DriverLink.h"

#include "config/model/BaudTable.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/SerialTransport.h"
#include "drivers/core/UdpInitCells.h"

#include <gtest/gtest.h>

namespace {

// LKN1418 gets a time-out of 100 ms; the serial driver's at 9600 Bd is 79 ms.
class InjectedFault : public testsupport::LinkedModuleTest {
protected:
    InjectedFault() : testsupport::LinkedModuleTest(100) {}
    void SetUp() override {
        testsupport::LinkedModuleTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (uint8_t reg = 10; reg < 13; ++reg) {
            module_->SetRegister(reg, static_cast<uint8_t>(0x11 * (reg - 9)));
        }
    }
    testsupport::Transaction ReadRegister(uint8_t reg) {
        return link_.Send(protocol::kCmdRegisterRead, 0, {0, reg, reg, 0, 0});
    }
    void Inject(sim::FaultRate sim::FaultOptions::*rate, uint32_t lateMs = 0) {
        sim::FaultOptions faults;
        (faults.*rate).everyNth = 1;
        faults.lateMilliseconds = lateMs;
        module_->SetFaults(faults);
    }
};

TEST_P(InjectedFault, YieldsItsDriverCodeAndTheNextTransactionSucceeds) {
    const struct {
        const char* name;
        sim::FaultRate sim::FaultOptions::*rate;
        uint32_t code;
    } cases[] = {
        {"drop", &sim::FaultOptions::drop, drivers::kNoAnswer},
        {"late", &sim::FaultOptions::late, drivers::kNoAnswer},
        {"bad CRC", &sim::FaultOptions::badCrc, drivers::kBrokenAnswer},
        {"wrong sequence", &sim::FaultOptions::wrongSequence, drivers::kBrokenAnswer},
        {"wrong address", &sim::FaultOptions::wrongAddress, drivers::kBrokenAnswer},
    };
    for (const auto& c : cases) {
        Inject(c.rate, 300);
        const testsupport::Transaction failed = ReadRegister(10);
        EXPECT_EQ(failed.result, c.code)
            << c.name << ": " << links::MessageText(link_.Kind(), failed.result);
        EXPECT_EQ(failed.d, (std::array<uint8_t, 5>{})) << c.name;

        module_->SetFaults({});
        const testsupport::Transaction next = ReadRegister(11);
        EXPECT_EQ(next.result, 0) << c.name;
        EXPECT_EQ(next.d[3], 0x22) << c.name;
    }
}

TEST_P(InjectedFault, LateAnswerIsNeverTakenForTheNextRequest) {
    // Past the time-out of the first request, and inside the wait of the second, whose own
    // answer is dropped: the only answer the driver sees then is the stale one, which is
    // neither taken nor counted as damage.
    const uint32_t lateMs = link_.Kind() == data::kLinkLan ? 150 : 120;
    Inject(&sim::FaultOptions::late, lateMs);
    EXPECT_EQ(ReadRegister(10).result, drivers::kNoAnswer);

    Inject(&sim::FaultOptions::drop);
    const testsupport::Transaction second = ReadRegister(11);
    EXPECT_EQ(second.result, drivers::kNoAnswer);
    EXPECT_EQ(second.d, (std::array<uint8_t, 5>{}));

    module_->SetFaults({});
    const testsupport::Transaction third = ReadRegister(12);
    EXPECT_EQ(third.result, 0);
    EXPECT_EQ(third.d[3], 0x33);
}

// The simulator's default delay must make an answer late on every link the drivers serve with
// their default time-outs: at 600 Bd a serial answer's first byte is awaited some 272 ms.
TEST(LateFault, DefaultDelayIsPastEveryDefaultDeadline) {
    const uint32_t lateMs = sim::FaultOptions{}.lateMilliseconds;
    for (const config::model::BaudRow& row : config::model::kBaudTable) {
        const auto waits = drivers::SerialWaitsFor(row.rate, row.timing, {});
        EXPECT_GT(std::chrono::milliseconds(lateMs), waits.firstByte) << row.rate << " Bd";
    }
    EXPECT_GT(lateMs, drivers::kDefaultUdpTimeoutMs);
}

INSTANTIATE_TEST_SUITE_P(Links, InjectedFault, ::testing::Values(data::kLinkLan, data::kLinkCom),
                         testsupport::LinkName);

} // namespace
